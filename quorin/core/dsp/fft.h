#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// Discrete Fourier transforms of any length, complex and real, on KissFFT (mixed radix; fastest
// for lengths of small factors, 2^k above all). The plan of each length and direction is made
// once and kept for the rest of the run; every function may be called from several threads at
// once. Neither direction scales: an inverse after a forward transform gives the values times
// their count.
namespace quorin::fft {

using Complex = std::complex<double>;

// X[k] = sum over n of x[n] e^(-2 pi i k n / N), in place.
void forward(std::vector<Complex> &values);

// x[n] = sum over k of X[k] e^(+2 pi i k n / N), in place.
void inverse(std::vector<Complex> &values);

// The forward transform of real `values`: its bins 0 .. N/2 (the others are their conjugates).
std::vector<Complex> forwardReal(const std::vector<double> &values);

// The inverse transform of the spectrum of `size` real values, given by its bins 0 .. size/2
// (the conjugates above are implied; the imaginary parts of bin 0 and, for an even size, of
// bin size/2 are not used): the real values times `size`.
std::vector<double> inverseReal(const std::vector<Complex> &bins, std::size_t size);

} // namespace quorin::fft
