#include "analysis/RealFft.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>

namespace analysis
{
namespace
{
    // FFTW's planner keeps global state (wisdom, twiddle tables); every plan made
    // or destroyed in the process goes through this lock. perform() never takes it.
    std::mutex& plannerLock()
    {
        static std::mutex lock;
        return lock;
    }

    // Estimated, not measured, plans: measuring would run trial transforms for
    // milliseconds whenever a plug-in instance is created, and for these sizes
    // the estimated plan is within a few per cent.
    constexpr unsigned planFlags = FFTW_ESTIMATE;
} // namespace

RealFft::RealFft (int order) : points (1 << order)
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    in = fftwf_alloc_real ((size_t) points);
    out = reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex ((size_t) (points / 2 + 1)));
    std::fill (in, in + points, 0.0f);
    // An out-of-place real-to-complex plan leaves its input as it was.
    plan = fftwf_plan_dft_r2c_1d (points, in, reinterpret_cast<fftwf_complex*> (out), planFlags);
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
    fftwf_free (in);
    fftwf_free (out);
}

const std::complex<float>* RealFft::perform() noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (plan));
    return out;
}

void RealFft::powerSpectrum (float* power, int count) const noexcept
{
    for (int k = 0; k < count; ++k)
        power[k] = std::norm (out[k]);
}

void RealFft::magnitudes (float* magnitudes, int count) const noexcept
{
    for (int k = 0; k < count; ++k)
        magnitudes[k] = std::sqrt (std::norm (out[k]));
}

InverseRealFft::InverseRealFft (int order) : points (1 << order)
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    in = reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex ((size_t) (points / 2 + 1)));
    out = fftwf_alloc_real ((size_t) points);
    std::fill (in, in + points / 2 + 1, std::complex<float> {});
    // The complex-to-real plan overwrites its input (FFTW's default for it).
    plan = fftwf_plan_dft_c2r_1d (points, reinterpret_cast<fftwf_complex*> (in), out, planFlags);
}

InverseRealFft::~InverseRealFft()
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
    fftwf_free (in);
    fftwf_free (out);
}

const float* InverseRealFft::perform() noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (plan));
    return out;
}
} // namespace analysis
