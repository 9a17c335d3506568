#pragma once

#include <complex>
#include <vector>

// Design and evaluation of the filters whose combined response the
// equalizer page draws: peaking sections for the bands and Butterworth
// high-pass and low-pass filters of order 1 to 4 for the crossover, at the
// sample rate 176400 Hz. Results serve the drawing only.
namespace quorin::filters {

using Complex = std::complex<double>;
using ComplexArray = std::vector<Complex>;

inline constexpr double sampleRate = 176400;
inline constexpr double pi = 3.141592653589793;
inline constexpr double twoPi = 6.283185307179586;
inline constexpr double ln10 = 2.302585092994046;
// Twice the normalised sample rate of 2.
inline constexpr double bilinearConstant = 4;
inline constexpr int gridSize = 1024;

struct Zpk {
    ComplexArray zeros;
    ComplexArray poles;
    double gain = 1;
};

// Coefficients in descending powers: b[k] multiplies z^-k (s^(n-k) for an
// analog filter).
struct TransferFunction {
    ComplexArray b;
    ComplexArray a;
};

// Analog Butterworth low-pass prototype of order N (no poles for N <= 0).
Zpk buttap(int order);
Zpk lowpass(const ComplexArray &zeros, const ComplexArray &poles, double gain, double wo);
Zpk highpass(const ComplexArray &zeros, const ComplexArray &poles, double gain, double wo);
int relativeDegree(const ComplexArray &zeros, const ComplexArray &poles);
Zpk bilinearZpk(const ComplexArray &zeros, const ComplexArray &poles, double gain);
TransferFunction zpk2tf(const ComplexArray &zeros, const ComplexArray &poles, double gain);
// Coefficients of the polynomial with these roots, highest power first.
ComplexArray poly(const ComplexArray &roots);
// Full linear convolution, length len(a) + len(v) - 1.
ComplexArray convolve(const ComplexArray &a, const ComplexArray &v);

// Digital Butterworth filters; frequency in Hz.
TransferFunction lowpassFilter(int order, double frequency);
TransferFunction highpassFilter(int order, double frequency);
// The same filters as zeros, poles and gain, before they are multiplied out.
Zpk lowpassZpk(int order, double frequency);
Zpk highpassZpk(int order, double frequency);
// H at each angular frequency of w from zeros, poles and gain (equally many
// zeros and poles): gain * prod(1 - z e^-jw) / prod(1 - p e^-jw). Unlike the
// multiplied-out polynomials this stays accurate when the poles crowd
// together near z = 1, as they do for a steep filter at a low corner.
ComplexArray freqzZpk(const Zpk &filter, const ComplexArray &w);
// The same at the points e^-jw given in zm1.
ComplexArray zpkResponse(const Zpk &filter, const ComplexArray &zm1);
// Peaking section: centre frequency in Hz, Q, gain in dB.
TransferFunction peekFilter(double frequency, double q, double gainDb);

// H at each angular frequency of w (radians per sample, real parts).
ComplexArray freqz(const ComplexArray &b, const ComplexArray &a, const ComplexArray &w);
// c evaluated at each x, each power built by repeated multiplication.
ComplexArray polyval(const ComplexArray &c, const ComplexArray &x);
ComplexArray complexArrayExp(const ComplexArray &a);
// e^(a[i] * c) for each element.
ComplexArray complexArrayExp2(const ComplexArray &a, Complex c);
// Element-wise product of equally long arrays.
ComplexArray complexArrayProd(const std::vector<ComplexArray> &arrays);
ComplexArray complexArrayDivide(const ComplexArray &a, const ComplexArray &b);
// 1024 values 10^x, x from start to stop inclusive.
ComplexArray logspace(double start, double stop);
// 20 log10 |h| per element; a zero magnitude gives -infinity.
std::vector<double> db(const ComplexArray &values);
double log10(double x);

ComplexArray divideScalar(const ComplexArray &array, double x);
ComplexArray multiplyScalar(const ComplexArray &array, double x);
ComplexArray multiplyComplex(const ComplexArray &array, Complex c);
// Product of all elements, 1 for an empty array.
Complex prod(const ComplexArray &array);
// a[i] conj(b[i]) / (b[i] conj(b[i])); an element absent from b counts as 0.
ComplexArray divide(const ComplexArray &a, const ComplexArray &b);
ComplexArray addArrayComplex(double x, const ComplexArray &array);      // x + element
ComplexArray subtractArrayComplex(double x, const ComplexArray &array); // x - element
ComplexArray divideArrayComplex(double x, const ComplexArray &array);   // x / element

} // namespace quorin::filters
