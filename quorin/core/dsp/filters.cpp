/*
 * Designs equalizer and crossover filters and computes their frequency response. A Butterworth
 * filter starts as an analog low-pass prototype, is moved to its corner frequency and then made
 * digital by the bilinear transform, all as zeros, poles and gain. In that form it can be
 * evaluated directly or multiplied out into coefficients; a peaking section is written as
 * coefficients from the start. Either form is evaluated at the points e^-jw, and db turns the
 * result into decibels. The functions share no state and return new values.
 */
#include "quorin/core/dsp/filters.h"

#include <algorithm>
#include <cmath>

namespace quorin::filters {
namespace {

// The complex product written out: the same result as the operator for
// finite values, without the library's recovery of infinities, which costs
// a call per product.
Complex multiply(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// a conj(b) / (b conj(b)), the division the array operator uses.
Complex divideComplex(Complex a, Complex b)
{
    const double norm = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / norm,
            (a.imag() * b.real() - a.real() * b.imag()) / norm};
}

Complex elementOr0(const ComplexArray &array, std::size_t index)
{
    return index < array.size() ? array[index] : Complex();
}

// wo^d with the exact products for the small degrees.
double power(double wo, int degree)
{
    switch (degree) {
    case 0:
        return 1;
    case 1:
        return wo;
    case 2:
        return wo * wo;
    case 3:
        return wo * wo * wo;
    default:
        return std::pow(wo, degree);
    }
}

ComplexArray negate(const ComplexArray &array)
{
    return multiplyScalar(array, -1);
}

ComplexArray append(ComplexArray array, std::size_t count, Complex value)
{
    array.insert(array.end(), count, value);
    return array;
}

Zpk butterworth(int order, double frequency, bool high)
{
    const Zpk prototype = buttap(order);
    // The bilinear transform bends the frequency axis, so the corner is bent the opposite way
    // first and lands on `frequency`. For 44100 Hz the tangent is that of pi/4, so wo = 4 * 1 = 4.
    // The frequency must stay below 88200 Hz, where the tangent has its pole.
    const double wo = bilinearConstant * std::tan((2 * frequency / sampleRate) * pi / 2);
    const Zpk analog = high ? highpass(prototype.zeros, prototype.poles, prototype.gain, wo)
                            : lowpass(prototype.zeros, prototype.poles, prototype.gain, wo);
    return bilinearZpk(analog.zeros, analog.poles, analog.gain);
}

TransferFunction toTransferFunction(const Zpk &filter)
{
    return zpk2tf(filter.zeros, filter.poles, filter.gain);
}

} // namespace

Zpk buttap(int order)
{
    Zpk result;
    if (order <= 0)
        return result;
    ComplexArray m;
    for (int value = 1 - order; value <= order - 1; value += 2)
        m.emplace_back(value, 0);
    // Spreads the poles evenly over the left half of the unit circle, where the filter is stable.
    // Order 2 has m = -1 and 1, so the angles are -pi/4 and pi/4, and negating the exponentials
    // gives -0.707 + 0.707i and -0.707 - 0.707i.
    result.poles = negate(complexArrayExp(multiplyComplex(m, Complex(0, pi / (2.0 * order)))));
    return result;
}

int relativeDegree(const ComplexArray &zeros, const ComplexArray &poles)
{
    return static_cast<int>(poles.size()) - static_cast<int>(zeros.size());
}

Zpk lowpass(const ComplexArray &zeros, const ComplexArray &poles, double gain, double wo)
{
    const int degree = relativeDegree(zeros, poles);
    // Putting s / wo for s takes a factor 1 / wo out of each root's term, and the surplus of poles
    // leaves wo^degree in the gain. Pole -1 and gain 1 with wo = 4 become pole -4 and gain 4.
    return {multiplyScalar(zeros, wo), multiplyScalar(poles, wo), gain * power(wo, degree)};
}

Zpk highpass(const ComplexArray &zeros, const ComplexArray &poles, double gain, double wo)
{
    const int degree = relativeDegree(zeros, poles);
    ComplexArray newZeros = divideArrayComplex(wo, zeros);
    // Putting wo / s for s brings the zeros at infinity down to s = 0, one for each surplus pole.
    // A negative degree is held at 0, as the cast to an unsigned count would make it huge.
    newZeros =
        append(std::move(newZeros), static_cast<std::size_t>(std::max(degree, 0)), Complex());
    // The prototype's level at frequency 0 becomes the high-pass level at high frequencies. Roots
    // in conjugate pairs make the ratio real up to rounding, so its imaginary part is dropped.
    const Complex ratio = prod(negate(zeros)) / prod(negate(poles));
    return {std::move(newZeros), divideArrayComplex(wo, poles), gain * ratio.real()};
}

Zpk bilinearZpk(const ComplexArray &zeros, const ComplexArray &poles, double gain)
{
    const int degree = relativeDegree(zeros, poles);
    // Each root s maps to (4 + s) / (4 - s), which takes the left half-plane into the unit circle:
    // s = -4 gives z = 0.
    ComplexArray digitalZeros = divide(addArrayComplex(bilinearConstant, zeros),
                                       subtractArrayComplex(bilinearConstant, zeros));
    // Zeros at infinity land on z = -1, half the sample rate. Adding them evens out the number of
    // zeros and poles, as zpkResponse needs.
    digitalZeros = append(std::move(digitalZeros), static_cast<std::size_t>(std::max(degree, 0)),
                          Complex(-1, 0));
    ComplexArray digitalPoles = divide(addArrayComplex(bilinearConstant, poles),
                                       subtractArrayComplex(bilinearConstant, poles));
    // Makes up for the factor the mapping takes out of each root's term. A first-order low-pass at
    // 44100 Hz has pole -4 and gain 4, so the ratio is 1 / 8 and the gain 0.5: H = 0.5 (1 + z^-1),
    // which is 1 at frequency 0.
    const Complex ratio = prod(subtractArrayComplex(bilinearConstant, zeros)) /
                          prod(subtractArrayComplex(bilinearConstant, poles));
    return {std::move(digitalZeros), std::move(digitalPoles), gain * ratio.real()};
}

TransferFunction zpk2tf(const ComplexArray &zeros, const ComplexArray &poles, double gain)
{
    // The gain goes into b alone, so a keeps its leading 1.
    return {multiplyScalar(poly(zeros), gain), poly(poles)};
}

ComplexArray poly(const ComplexArray &roots)
{
    ComplexArray coefficients{Complex(1, 0)};
    // Each root multiplies the polynomial by (x - root). Roots 2 and 3 give {1, -2} and then {1,
    // -5, 6}; no roots leave the constant 1.
    for (const Complex &root : roots)
        coefficients = convolve(coefficients, {Complex(1, 0), -root});
    return coefficients;
}

ComplexArray convolve(const ComplexArray &a, const ComplexArray &v)
{
    // Without this check an empty v would make the pad size below wrap around.
    if (a.empty() || v.empty())
        return {};
    // a padded with len(v) - 1 zeros at both ends, correlated with v reversed.
    const std::size_t pad = v.size() - 1;
    ComplexArray padded(pad, Complex());
    padded.insert(padded.end(), a.begin(), a.end());
    padded.insert(padded.end(), pad, Complex());
    const ComplexArray reversed(v.rbegin(), v.rend());
    ComplexArray out(a.size() + v.size() - 1);
    // {1, 2} with {1, 3} has padded {0, 1, 2, 0} and reversed {3, 1}, and the sums are 1, 3 + 2 =
    // 5 and 6.
    for (std::size_t i = 0; i < out.size(); ++i) {
        Complex sum;
        for (std::size_t j = 0; j < reversed.size(); ++j)
            sum += padded[i + j] * reversed[j];
        out[i] = sum;
    }
    return out;
}

TransferFunction lowpassFilter(int order, double frequency)
{
    return toTransferFunction(lowpassZpk(order, frequency));
}

TransferFunction highpassFilter(int order, double frequency)
{
    return toTransferFunction(highpassZpk(order, frequency));
}

Zpk lowpassZpk(int order, double frequency)
{
    return butterworth(order, frequency, false);
}

Zpk highpassZpk(int order, double frequency)
{
    return butterworth(order, frequency, true);
}

ComplexArray freqzZpk(const Zpk &filter, const ComplexArray &w)
{
    return zpkResponse(filter, complexArrayExp2(w, Complex(0, -1)));
}

ComplexArray zpkResponse(const Zpk &filter, const ComplexArray &zm1)
{
    ComplexArray out(zm1.size());
    for (std::size_t i = 0; i < zm1.size(); ++i) {
        Complex numerator(filter.gain, 0);
        for (const Complex &zero : filter.zeros)
            numerator = multiply(numerator, Complex(1, 0) - multiply(zero, zm1[i]));
        Complex denominator(1, 0);
        for (const Complex &pole : filter.poles)
            denominator = multiply(denominator, Complex(1, 0) - multiply(pole, zm1[i]));
        out[i] = divideComplex(numerator, denominator);
    }
    return out;
}

TransferFunction peekFilter(double frequency, double q, double gainDb)
{
    // Divided by 40 and not 20, since the amplitude works twice: it multiplies alpha in b and
    // divides it in a, so the gain at the centre is its square. 12 dB gives an exponent of 0.3, an
    // amplitude near 2 and a centre gain near 4.
    const double exponent = gainDb / 40;
    const double amplitude = exponent == 0 ? 1.0 : std::pow(10.0, exponent);
    const double w0 = twoPi * frequency / sampleRate;
    const double alpha = std::sin(w0) / 2 / q;
    const double e = 1 + alpha / amplitude;
    const double c = -2 * std::cos(w0) / e;
    // Everything is divided by e so that a starts with 1. At 0 dB the amplitude is 1, b and a are
    // equal and the section is flat.
    return {
        {Complex((1 + alpha * amplitude) / e), Complex(c), Complex((1 - alpha * amplitude) / e)},
        {Complex(1), Complex(c), Complex((1 - alpha / amplitude) / e)}};
}

ComplexArray freqz(const ComplexArray &b, const ComplexArray &a, const ComplexArray &w)
{
    const ComplexArray zm1 = complexArrayExp2(w, Complex(0, -1));
    // The coefficients climb in powers of z^-1, while polyval takes the highest power first: {1,
    // 2, 3} is handed over as 3 x^2 + 2 x + 1.
    const ComplexArray reversedB(b.rbegin(), b.rend());
    const ComplexArray reversedA(a.rbegin(), a.rend());
    return divide(polyval(reversedB, zm1), polyval(reversedA, zm1));
}

ComplexArray polyval(const ComplexArray &c, const ComplexArray &x)
{
    ComplexArray out(x.size());
    // Checked before n is formed, which would wrap around for an empty c; the result is then all
    // zeros.
    if (c.empty())
        return out;
    const std::size_t n = c.size() - 1;
    for (std::size_t k = 0; k < x.size(); ++k) {
        Complex sum;
        for (std::size_t i = 0; i <= n; ++i) {
            Complex power(1, 0);
            for (std::size_t step = 0; step < n - i; ++step)
                power *= x[k];
            sum += c[i] * power;
        }
        out[k] = sum;
    }
    return out;
}

ComplexArray complexArrayExp(const ComplexArray &a)
{
    ComplexArray out(a.size());
    std::transform(a.begin(), a.end(), out.begin(), [](Complex value) { return std::exp(value); });
    return out;
}

ComplexArray complexArrayExp2(const ComplexArray &a, Complex c)
{
    ComplexArray out(a.size());
    std::transform(a.begin(), a.end(), out.begin(),
                   [c](Complex value) { return std::exp(value * c); });
    return out;
}

ComplexArray complexArrayProd(const std::vector<ComplexArray> &arrays)
{
    if (arrays.empty())
        return {};
    ComplexArray out = arrays.front();
    for (std::size_t i = 1; i < arrays.size(); ++i) {
        // The first array sets the length: an element missing from a later array turns the product
        // to 0, and surplus ones are ignored.
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] *= elementOr0(arrays[i], k);
    }
    return out;
}

ComplexArray complexArrayDivide(const ComplexArray &a, const ComplexArray &b)
{
    return divide(a, b);
}

ComplexArray logspace(double start, double stop)
{
    ComplexArray out(gridSize);
    // i * (stop - start) comes first and is a double, so the division keeps its fraction; the last
    // i, 1023, lands on stop.
    for (int i = 0; i < gridSize; ++i)
        out[i] = Complex(std::pow(10.0, start + i * (stop - start) / (gridSize - 1)), 0);
    return out;
}

double log10(double x)
{
    return std::log(x) / ln10;
}

std::vector<double> db(const ComplexArray &values)
{
    std::vector<double> out(values.size());
    std::transform(values.begin(), values.end(), out.begin(),
                   [](Complex value) { return 20 * log10(std::abs(value)); });
    return out;
}

ComplexArray divideScalar(const ComplexArray &array, double x)
{
    ComplexArray out(array.size());
    std::transform(array.begin(), array.end(), out.begin(),
                   [x](Complex value) { return Complex(value.real() / x, value.imag() / x); });
    return out;
}

ComplexArray multiplyScalar(const ComplexArray &array, double x)
{
    ComplexArray out(array.size());
    std::transform(array.begin(), array.end(), out.begin(),
                   [x](Complex value) { return Complex(value.real() * x, value.imag() * x); });
    return out;
}

ComplexArray multiplyComplex(const ComplexArray &array, Complex c)
{
    ComplexArray out(array.size());
    std::transform(array.begin(), array.end(), out.begin(),
                   [c](Complex value) { return value * c; });
    return out;
}

Complex prod(const ComplexArray &array)
{
    Complex product(1, 0);
    for (const Complex &value : array)
        product *= value;
    return product;
}

ComplexArray divide(const ComplexArray &a, const ComplexArray &b)
{
    ComplexArray out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A missing or zero divisor makes both parts 0 / 0 for a finite numerator, so the element
        // becomes NaN.
        const Complex divisor = elementOr0(b, i);
        const double norm = (divisor * std::conj(divisor)).real();
        const Complex numerator = a[i] * std::conj(divisor);
        out[i] = Complex(numerator.real() / norm, numerator.imag() / norm);
    }
    return out;
}

ComplexArray addArrayComplex(double x, const ComplexArray &array)
{
    ComplexArray out(array.size());
    std::transform(array.begin(), array.end(), out.begin(),
                   [x](Complex value) { return Complex(x + value.real(), value.imag()); });
    return out;
}

ComplexArray subtractArrayComplex(double x, const ComplexArray &array)
{
    ComplexArray out(array.size());
    std::transform(array.begin(), array.end(), out.begin(),
                   [x](Complex value) { return Complex(x - value.real(), -value.imag()); });
    return out;
}

ComplexArray divideArrayComplex(double x, const ComplexArray &array)
{
    ComplexArray out(array.size());
    std::transform(array.begin(), array.end(), out.begin(),
                   [x](Complex value) { return Complex(x, 0) / value; });
    return out;
}

} // namespace quorin::filters
