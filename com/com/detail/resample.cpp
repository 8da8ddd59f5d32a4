#include "com/com/detail/resample.h"

#include "com/com/detail/chunkschedule.h"
#include "com/com/detail/phasesteps.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

// The lines these checks report, fixed for the error reports of the product line.
constexpr int kAttenuationCheckLine = 517;
constexpr int kPassbandCheckLine = 518;
constexpr int kDesignedCheckLine = 300;
constexpr int kInputIndexCheckLine = 302;
constexpr int kOutputSizeCheckLine = 303;
constexpr int kInputConsumedCheckLine = 334;

// Input samples per kernel call, and the longest filter the kernels take (beyond it the window copies
// would cost memory for no gain: the arithmetic dominates by far).
constexpr size_t kChunkSize = 4096;
constexpr int kMaxKernelTaps = 65536;
// The start of a block's input that is asked into the cache at once.
constexpr size_t kPrefetchedInputBytes = 4096;
// The largest bank, in doubles with its zeros, that the kernels read from a padded copy: 8 MB.
constexpr size_t kMaxPaddedBank = size_t(1) << 20;

} // namespace

template <typename TOut, typename TIn>
CResample<TOut, TIn>::CResample(int interpolationFactor, double decimationFactor, double attenuation,
                                double percentPass)
{
    InitFilter(interpolationFactor, decimationFactor, attenuation, percentPass);
}

template <typename TOut, typename TIn>
int CResample<TOut, TIn>::InitFilter(int interpolationFactor, double decimationFactor, double attenuation,
                                     double percentPass)
{
    VORL_CHECK_AT_LINE(attenuation >= 20 && attenuation <= 140, kAttenuationCheckLine);
    VORL_CHECK_AT_LINE(percentPass >= 0.01 && percentPass <= 0.99, kPassbandCheckLine);

    // Refused before anything changes or is allocated: a bank beyond this bound is no measurement filter.
    const FilterDesign design = PlanFilterDesign(interpolationFactor, decimationFactor, attenuation, percentPass);
    VORL_CHECK_EXPLAIN(design.numTotalTaps <= kMaxFilterTaps,
                       L"The factor pair, attenuation and passband need a filter of more than 16777216 taps.");

    // Outputs waiting for their computation are those of the old filter.
    ComputeDeferred();
    m_interpolationFactor = design.interpolationFactor;
    m_decimationFactor = design.decimationFactor;
    m_passFreq = design.passFreq;
    m_stopFreq = design.stopFreq;
    m_numFiltCoeff = design.numFiltCoeff;

    GrowHistory(std::max<size_t>(2 * static_cast<size_t>(m_numFiltCoeff), static_cast<size_t>(m_minHistorySize)));
    DesignFilterBank(m_interpolationFactor, design.designFactor, design.beta);
    FitKernelStorage();
    return m_numFiltCoeff;
}

template <typename TOut, typename TIn>
bool CResample<TOut, TIn>::KernelsApply() const
{
    return std::is_floating_point_v<TOut> && m_numFiltCoeff <= kMaxKernelTaps;
}

namespace {

// Exactly count zeros, reallocated only when the count changes; count 0 frees the storage.
template <typename T>
void FitStorage(std::vector<T>& storage, size_t count)
{
    if (storage.size() != count)
        std::vector<T>(count).swap(storage);
}

} // namespace

template <typename TOut, typename TIn>
void CResample<TOut, TIn>::FitKernelStorage()
{
    const bool apply = KernelsApply();
    const size_t windowSize = apply ? static_cast<size_t>(m_numFiltCoeff) - 1 + kChunkSize : 0;
    const double stride = std::min<double>(m_decimationFactor, ResampleKernel::kMaxLaneStride);
    // The due list and the results hold one chunk's outputs; the ring's capacity also bounds them, since
    // the outputs of a block are counted against its room before anything is consumed. The phase is
    // negative only before the first sample of a stream (each sample leaves it at 0 or above), so a bound
    // taken from the current phase, or from 0 when it is higher, holds for every chunk until the next
    // InitFilter or Reset, the calls that size this storage.
    const double chunkBound = OutputsBound(kChunkSize, std::min(m_phase, 0.0));
    const size_t capacity = m_outRingBuffer.GetCapacity();
    const size_t outputs =
        !apply ? 0 : chunkBound < static_cast<double>(capacity) ? static_cast<size_t>(chunkBound) : capacity;
    // The kernels read the bank with zeros around every branch where that copy stays small.
    const size_t branches = apply ? m_filterCoeffs.size() : 0;
    const size_t paddedBranch = static_cast<size_t>(m_numFiltCoeff) + ResampleKernel::kTapPadding;
    const size_t paddedBank = branches * paddedBranch + ResampleKernel::kTapPadding;
    const bool pad = apply && paddedBank <= kMaxPaddedBank;
    FitStorage(m_paddedTaps, pad ? paddedBank : 0);
    std::fill(m_paddedTaps.begin(), m_paddedTaps.end(), 0.0);  // the zeros of another layout may hold taps
    FitStorage(m_branchTaps, branches);
    for (size_t branch = 0; branch < branches; ++branch) {
        const std::vector<double>& taps = m_filterCoeffs[branch];
        m_branchTaps[branch] = taps.data();
        if (pad) {
            double* const padded = m_paddedTaps.data() + ResampleKernel::kTapPadding + branch * paddedBranch;
            std::copy(taps.begin(), taps.end(), padded);
            m_branchTaps[branch] = padded;
        }
    }
    FitStorage(m_window, apply ? windowSize + ResampleKernel::kLanePadding : 0);
    FitStorage(m_kernelScratch, apply ? ResampleKernel::ScratchSize(windowSize, static_cast<size_t>(m_numFiltCoeff),
                                                                    static_cast<size_t>(stride))
                                      : 0);
    FitStorage(m_dueOutputs, outputs);
    FitStorage(m_dueResults, outputs);
    FitStorage(m_period, apply ? static_cast<size_t>(m_interpolationFactor) : 0);
    m_periodBits = -1;
}

// The earlier samples move to the start in time order, oldest first; the new slots after them are 0.
template <typename TOut, typename TIn>
void CResample<TOut, TIn>::GrowHistory(size_t wanted)
{
    const size_t oldSize = static_cast<size_t>(m_historySize);
    if (wanted <= oldSize)
        return;
    std::vector<TIn> grown(wanted, TIn(0));
    std::rotate_copy(m_inHistory.begin(), m_inHistory.begin() + m_historyWriteIndex, m_inHistory.end(),
                     grown.begin());
    m_inHistory.swap(grown);
    m_historyWriteIndex = static_cast<int>(oldSize);
    m_historySize = static_cast<int>(wanted);
}

template <typename TOut, typename TIn>
void CResample<TOut, TIn>::DesignFilterBank(int interpolationFactor, double designFactor, double beta)
{
    FillFilterBank(m_filterCoeffs, m_numFiltCoeff, interpolationFactor, designFactor, beta);
}

template <typename TOut, typename TIn>
void CResample<TOut, TIn>::Reset(size_t maxOutBufferSize, size_t outputLimit, double startOffset)
{
    m_maxOutBufferSize = maxOutBufferSize;
    m_numInConsumed = 0;
    m_numOutProduced = 0;
    m_numOutDelivered = 0;
    m_historyWriteIndex = 0;
    m_outputLimit = outputLimit;
    m_deferredInputs = 0;
    m_deferredOutputs = 0;
    std::fill(m_inHistory.begin(), m_inHistory.end(), TIn(0));
    m_outRingBuffer.SetSize(3 * maxOutBufferSize, TOut(0));
    m_phase = (m_numFiltCoeff * 0.5 + startOffset) * m_interpolationFactor;
    FitKernelStorage();
}

template <typename TOut, typename TIn>
void CResample<TOut, TIn>::PushHistory(TIn sample)
{
    m_inHistory[m_historyWriteIndex] = sample;
    if (++m_historyWriteIndex == m_historySize)
        m_historyWriteIndex = 0;
}

template <typename TOut, typename TIn>
double CResample<TOut, TIn>::OutputsBound(size_t inputCount, double phase) const
{
    // The last output is due while the phase, phase + M per earlier output - L per earlier sample, is
    // below L, so inputCount samples bring at most (inputCount * L + M - phase) / M outputs; the margin
    // covers the rounding of every phase step.
    const double bound =
        (static_cast<double>(inputCount) * m_interpolationFactor + m_decimationFactor - phase) / m_decimationFactor;
    return bound + (bound + static_cast<double>(inputCount)) * 1e-6 + 4.0;
}

template <typename TOut, typename TIn>
size_t CResample<TOut, TIn>::CountOutputsDue(size_t inputCount, size_t limit) const
{
    // Only when the bound does not settle the question are the steps counted one by one.
    if (OutputsBound(inputCount, m_phase) <= static_cast<double>(limit))
        return 0;

    const double L = m_interpolationFactor;
    double phase = m_phase;
    size_t count = 0;
    for (size_t i = 0; i < inputCount && count <= limit; ++i) {
        while (L > phase && count <= limit) {
            ++count;
            phase += m_decimationFactor;
        }
        phase -= L;
    }
    return count;
}

template <typename TOut, typename TIn>
size_t CResample<TOut, TIn>::ResampleBlockwise(TOut* dataOut, size_t dataOutSize, const TIn* dataIn,
                                               size_t dataInSize, size_t& dataInIndex, bool finish, bool& done)
{
    VORL_CHECK_AT_LINE(m_numFiltCoeff > 0, kDesignedCheckLine);
    VORL_CHECK_AT_LINE(dataInIndex <= dataInSize, kInputIndexCheckLine);
    VORL_CHECK_AT_LINE(dataOutSize <= m_maxOutBufferSize, kOutputSizeCheckLine);

    const size_t consumedNow = dataInSize - dataInIndex;
    // The caller's samples are read first by the copies into the history and the window, after the
    // checks and counts below: asked for now, a small block's cache lines are on their way by then.
    const char* const firstInput = reinterpret_cast<const char*>(dataIn + dataInIndex);
    for (size_t offset = 0; offset < std::min<size_t>(consumedNow * sizeof(TIn), kPrefetchedInputBytes); offset += 64)
        __builtin_prefetch(firstInput + offset);
    size_t producedNow = 0;
    const size_t warm = boost::numeric_cast<size_t>(m_numFiltCoeff / 2);
    const size_t warmNow = m_numInConsumed < warm ? std::min(warm - m_numInConsumed, consumedNow) : 0;

    // Samples beyond the output limit are never delivered: they are not kept, so that a stream fed past
    // its limit cannot overrun the ring. What can still be delivered must fit: a block whose deliverable
    // output would overwrite samples not yet delivered is refused before anything is consumed, and so
    // is any output before the first Reset, when the ring has no storage.
    const size_t pending = GetPendingOutput();
    const size_t storable =
        m_numOutDelivered + pending < m_outputLimit ? m_outputLimit - m_numOutDelivered - pending : 0;
    const size_t room = m_outRingBuffer.GetCapacity() - pending;
    const size_t inputsAfterWarmUp = consumedNow - warmNow;
    const size_t due = CountOutputsDue(inputsAfterWarmUp, room);
    const bool allStorable = CountOutputsDue(inputsAfterWarmUp, storable) <= storable;
    const size_t outputsDue = m_outRingBuffer.GetCapacity() == 0 || allStorable ? due : std::min(due, storable);
    VORL_CHECK_EXPLAIN(outputsDue <= room,
                       L"The output ring cannot hold the samples of this block: deliver pending samples in smaller "
                       L"input blocks, and call Reset before the first block.");

    for (size_t k = 0; k < warmNow; ++k)
        PushHistory(dataIn[dataInIndex++]);

    // The block that reaches the limit goes sample by sample, keeping only what can be delivered.
    const ResampleKernel::Path active = ResampleKernel::Active();
    const ResampleKernel::Path kernel = KernelsApply() && allStorable && active->function ? active : nullptr;
    if (!kernel)
        ComputeDeferred();
    producedNow = kernel ? ProduceByKernel(kernel, dataIn, dataInSize, dataInIndex)
                         : ProduceSampleBySample(dataIn, dataInSize, dataInIndex, allStorable ? SIZE_MAX : storable);
    VORL_CHECK_AT_LINE(dataInIndex == dataInSize, kInputConsumedCheckLine);

    size_t available = GetPendingOutput();
    if (m_numOutDelivered + available > m_outputLimit)
        available = m_outputLimit - m_numOutDelivered;
    size_t n = std::min(available, dataOutSize);
    if (finish) {
        done = n == 0 || m_numOutDelivered + n >= m_outputLimit;
    } else {
        done = true;
        n = n >= dataOutSize ? dataOutSize : 0;
    }
    if (n > m_outRingBuffer.GetCount())
        ComputeDeferred(n - m_outRingBuffer.GetCount());
    m_outRingBuffer.ReadInto(dataOut, n);

    m_numInConsumed += consumedNow;
    m_numOutProduced += producedNow;
    m_numOutDelivered += n;
    return n;
}

template <typename TOut, typename TIn>
size_t CResample<TOut, TIn>::ProduceSampleBySample(const TIn* dataIn, size_t dataInSize, size_t& dataInIndex,
                                                   size_t storable)
{
    const double L = m_interpolationFactor;
    size_t produced = 0;
    while (dataInIndex < dataInSize) {
        PushHistory(dataIn[dataInIndex++]);
        while (L > m_phase) {
            if (produced < storable)
                m_outRingBuffer.Write(FilterOutputSample(static_cast<int>(m_phase)));
            ++produced;
            m_phase += m_decimationFactor;
        }
        m_phase -= L;
    }
    return produced;
}

template <typename TOut, typename TIn>
size_t CResample<TOut, TIn>::ProduceByKernel(ResampleKernel::Path kernel, const TIn* dataIn, size_t dataInSize,
                                             size_t& dataInIndex)
{
    int bits = 0;
    if (!CFixedPointPhaseSteps::Applies(m_phase, m_interpolationFactor, m_decimationFactor, bits))
        bits = -1;
    // Waiting outputs go on only with the same steps and kernel.
    if (bits != m_deferredBits || kernel != m_deferredKernel)
        ComputeDeferred();
    size_t produced = 0;
    while (dataInIndex < dataInSize) {
        if (m_deferredInputs == 0) {
            // The nc - 1 samples before the chunk, oldest first.
            const int32_t history = m_numFiltCoeff - 1;
            int slot = m_historyWriteIndex - history;
            if (slot < 0)
                slot += m_historySize;
            for (int32_t i = 0; i < history; ++i) {
                m_window[i] = static_cast<double>(m_inHistory[slot]);
                if (++slot == m_historySize)
                    slot = 0;
            }
            m_deferredPhase = m_phase;
            m_deferredBits = bits;
            m_deferredKernel = kernel;
        }
        const size_t chunk = std::min(kChunkSize - m_deferredInputs, dataInSize - dataInIndex);
        PushChunk(dataIn + dataInIndex, chunk);
        dataInIndex += chunk;
        if (bits < 0) {
            const size_t before = m_outRingBuffer.GetCount();
            ComputeDeferred();
            produced += m_outRingBuffer.GetCount() - before;
            continue;
        }
        CFixedPointPhaseSteps steps(m_phase, m_interpolationFactor, m_decimationFactor, bits);
        const size_t outputs = steps.OutputsOver(chunk);
        steps.Skip(outputs, chunk);
        m_phase = steps.Phase();
        m_deferredOutputs += outputs;
        produced += outputs;
        if (m_deferredInputs == kChunkSize)
            ComputeDeferred();
    }
    return produced;
}

template <typename TOut, typename TIn>
size_t CResample<TOut, TIn>::DeferredInputsFor(size_t needed) const
{
    if (m_deferredBits < 0 || needed >= m_deferredOutputs)
        return m_deferredInputs;
    // As many whole lane groups as wait, and at least as many as the delivery needs: a job of lanes * L
    // regular outputs fills the lanes that a few more outputs would leave mostly empty.
    const size_t group = m_deferredKernel->lanes * static_cast<size_t>(m_interpolationFactor);
    size_t wanted = m_deferredOutputs / group * group;
    if (wanted < needed)
        wanted = (needed + group - 1) / group * group;
    if (wanted >= m_deferredOutputs)
        return m_deferredInputs;
    // The most inputs that bring no more than wanted outputs (all of them bring more); one more input when
    // upsampling leaves them short of the needed ones, and at least one.
    const CFixedPointPhaseSteps steps(m_deferredPhase, m_interpolationFactor, m_decimationFactor, m_deferredBits);
    const size_t inputs = std::max<size_t>(1, std::min(steps.InputsWithin(wanted), m_deferredInputs - 1));
    return steps.OutputsOver(inputs) < needed ? inputs + 1 : inputs;
}

template <typename TOut, typename TIn>
void CResample<TOut, TIn>::ComputeDeferred(size_t needed)
{
    if (m_deferredInputs == 0)
        return;
    const size_t chunk = DeferredInputsFor(needed);
    // The outputs due, with the steps of the sample-by-sample loop on a copy of the phase.
    DueList due{};
    if (m_deferredBits >= 0) {
        CFixedPointPhaseSteps steps(m_deferredPhase, m_interpolationFactor, m_decimationFactor, m_deferredBits);
        const bool periodKnown = m_periodBits == m_deferredBits && m_periodPhase == m_deferredPhase;
        due = periodKnown ? TakeChunkAfterPeriod(steps, m_period.data(), m_interpolationFactor, chunk, m_dueOutputs.data())
                          : TakeChunk(steps, m_numFiltCoeff, m_interpolationFactor, chunk, m_dueOutputs.data());
        m_deferredPhase = steps.Phase();
        // Regular from the first output on, with a whole period listed: the next chunk's first period
        // follows from it.
        m_periodBits = -1;
        if (due.regularFrom == 0 && due.listed >= static_cast<size_t>(m_interpolationFactor)) {
            NextPeriod(due, m_dueOutputs.data(), m_interpolationFactor, chunk, m_period.data());
            m_periodPhase = m_deferredPhase;
            m_periodBits = m_deferredBits;
        }
    } else {
        CDoublePhaseSteps steps(m_deferredPhase, m_interpolationFactor, m_decimationFactor);
        due = TakeChunk(steps, m_numFiltCoeff, m_interpolationFactor, chunk, m_dueOutputs.data());
        m_phase = steps.Phase();
    }
    // Double results go straight into the ring where its free slots lie in one run.
    double* direct = nullptr;
    if constexpr (std::is_same_v<TOut, double>)
        direct = m_outRingBuffer.ContiguousSlots(due.count);
    const ResampleKernel::Job job{m_window.data(),
                                  static_cast<size_t>(m_numFiltCoeff - 1) + chunk,
                                  m_branchTaps.data(),
                                  m_interpolationFactor,
                                  m_numFiltCoeff,
                                  m_dueOutputs.data(),
                                  due.listed,
                                  due.count,
                                  due.regularFrom,
                                  due.stride,
                                  direct ? direct : m_dueResults.data(),
                                  m_kernelScratch.data(),
                                  m_kernelScratch.size(),
                                  m_paddedTaps.empty() ? 0 : ResampleKernel::kTapPadding};
    m_deferredKernel->function(job);
    if (direct)
        m_outRingBuffer.CommitWritten(due.count);
    else
        m_outRingBuffer.WriteConverted(m_dueResults.data(), due.count);
    // The inputs left, after the nc - 1 samples before them, move to the start of the window.
    const size_t left = m_deferredInputs - chunk;
    if (left > 0)
        std::copy(m_window.begin() + chunk, m_window.begin() + chunk + (m_numFiltCoeff - 1) + left, m_window.begin());
    m_deferredInputs = left;
    m_deferredOutputs = left > 0 ? m_deferredOutputs - due.count : 0;
}

// The chunk into the history, as PushHistory would put it, and converted to double after the nc - 1
// samples and the deferred inputs before it in the window. History and window in separate passes, each a
// plain copy or conversion. Of a chunk longer than the history only the samples that stay in it are
// copied: the others would be overwritten within it.
template <typename TOut, typename TIn>
void CResample<TOut, TIn>::PushChunk(const TIn* samples, size_t count)
{
    TIn* const historySlots = m_inHistory.data();
    const size_t historySize = static_cast<size_t>(m_historySize);
    const size_t overwritten = count > historySize ? count - historySize : 0;
    int writeIndex = static_cast<int>((static_cast<size_t>(m_historyWriteIndex) + overwritten) % historySize);
    for (size_t done = overwritten; done < count;) {
        const size_t run = std::min(count - done, static_cast<size_t>(m_historySize - writeIndex));
        std::copy(samples + done, samples + done + run, historySlots + writeIndex);
        writeIndex += static_cast<int>(run);
        if (writeIndex == m_historySize)
            writeIndex = 0;
        done += run;
    }
    m_historyWriteIndex = writeIndex;
    double* const window = m_window.data() + (m_numFiltCoeff - 1) + m_deferredInputs;
    for (size_t i = 0; i < count; ++i)
        window[i] = static_cast<double>(samples[i]);
    m_deferredInputs += count;
}

template <typename TOut, typename TIn>
TOut CResample<TOut, TIn>::FilterOutputSample(int phase)
{
    const int32_t numBranches = static_cast<int32_t>(m_filterCoeffs.size());
    const std::vector<double>& taps = m_filterCoeffs[BranchOfPhase(phase, numBranches)];

    double acc = 0.0;
    for (int k = 0; k < m_numFiltCoeff; ++k) {
        int slot = m_historyWriteIndex - 1 - k;
        if (slot < 0)
            slot += m_historySize;
        acc += static_cast<double>(m_inHistory[slot]) * taps[k];
    }
    return static_cast<TOut>(acc);
}

// The engine for every pair of the six sample types; the block operation only for floating-point output.
#define VDX_RESAMPLE_ALL_MEMBERS(TOut, TIn)                                                                   \
    template CResample<TOut, TIn>::CResample(int, double, double, double);                                  \
    template int CResample<TOut, TIn>::InitFilter(int, double, double, double);                             \
    template void CResample<TOut, TIn>::Reset(size_t, size_t, double);                                      \
    template void CResample<TOut, TIn>::DesignFilterBank(int, double, double);

#define VDX_RESAMPLE_STREAMING_MEMBERS(TOut, TIn)                                                             \
    template size_t CResample<TOut, TIn>::ResampleBlockwise(TOut*, size_t, const TIn*, size_t, size_t&, bool,  \
                                                            bool&);                                           \
    template TOut CResample<TOut, TIn>::FilterOutputSample(int);

#define VDX_RESAMPLE_FOR_INPUTS(MACRO, TOut)                                                                  \
    MACRO(TOut, char) MACRO(TOut, short) MACRO(TOut, int) MACRO(TOut, __int64) MACRO(TOut, float)           \
    MACRO(TOut, double)

VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_ALL_MEMBERS, char)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_ALL_MEMBERS, short)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_ALL_MEMBERS, int)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_ALL_MEMBERS, __int64)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_ALL_MEMBERS, float)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_ALL_MEMBERS, double)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_STREAMING_MEMBERS, float)
VDX_RESAMPLE_FOR_INPUTS(VDX_RESAMPLE_STREAMING_MEMBERS, double)

template class CWriteReadRingBuffer<char>;
template class CWriteReadRingBuffer<short>;
template class CWriteReadRingBuffer<int>;
template class CWriteReadRingBuffer<__int64>;
template class CWriteReadRingBuffer<float>;
template class CWriteReadRingBuffer<double>;
