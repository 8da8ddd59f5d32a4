// The streaming rational-factor resampler: a multi-phase FIR filter over a history ring of input samples,
// producing into an output ring from which the caller's blocks are filled.
#pragma once

#include "com/com/detail/filterdesign.h"
#include "com/com/detail/kernel/resamplekernel.h"
#include "com/com/writereadringbuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// TOut is the output sample type and comes first. Instantiated for all 36 pairs of char (signed 8 bit),
// short, int, __int64, float and double; ResampleBlockwise and FilterOutputSample only for float and
// double output.
template <typename TOut, typename TIn>
class CResample
{
public:
    CResample(int interpolationFactor, double decimationFactor, double attenuation, double percentPass);

    // Checks the parameters, designs the filter, grows the history when the filter needs more of it and
    // returns the taps per branch. Leaves the stream position, the counters and the output ring alone.
    int InitFilter(int interpolationFactor, double decimationFactor, double attenuation, double percentPass);

    // Restarts the stream: empty history, output ring of 3 * maxOutBufferSize samples, counters 0.
    void Reset(size_t maxOutBufferSize, size_t outputLimit, double startOffset);

    // Consumes dataIn[dataInIndex ... dataInSize - 1] and delivers up to dataOutSize samples (whole blocks
    // unless finishing, never beyond the output limit); done tells whether this input block is finished.
    size_t ResampleBlockwise(TOut* dataOut, size_t dataOutSize, const TIn* dataIn, size_t dataInSize,
                             size_t& dataInIndex, bool finish, bool& done);

    // One output sample from the branch of the given phase and the newest nc history samples.
    TOut FilterOutputSample(int phase);

    void DesignFilterBank(int interpolationFactor, double designFactor, double beta);

    const FilterBank& GetFilterCoeffs() const noexcept { return m_filterCoeffs; }
    const std::vector<TIn>& GetHistory() const noexcept { return m_inHistory; }
    int GetHistoryWriteIndex() const noexcept { return m_historyWriteIndex; }
    int GetInterpolationFactor() const noexcept { return m_interpolationFactor; }
    double GetDecimationFactor() const noexcept { return m_decimationFactor; }
    double GetPassFreq() const noexcept { return m_passFreq; }
    double GetStopFreq() const noexcept { return m_stopFreq; }
    double GetPhase() const noexcept { return m_phase; }
    // Samples produced and not yet delivered, also those whose computation waits for a delivery.
    size_t GetPendingOutput() const noexcept { return m_outRingBuffer.GetCount() + m_deferredOutputs; }

private:
    void PushHistory(TIn sample);
    void GrowHistory(size_t wanted);
    // Whether the vectorised kernels take the filter: only engines with floating-point output stream,
    // and filters longer than the kernels' limit go sample by sample.
    bool KernelsApply() const;
    // Sizes the kernels' working storage for the filter and the output ring, or frees all of it where
    // the kernels do not apply. Called by InitFilter and Reset, the only calls that change what it
    // depends on, so that the storage always fits and streaming never allocates.
    void FitKernelStorage();
    // The main loop sample by sample, each output by FilterOutputSample from the history ring; only the
    // first storable outputs are computed and kept (the rest lie beyond the output limit).
    size_t ProduceSampleBySample(const TIn* dataIn, size_t dataInSize, size_t& dataInIndex, size_t storable);
    // The main loop in chunks: the history pushes and phase steps as sample by sample, the outputs of a
    // chunk computed together by the kernel from a double window of the history. With exact phase steps
    // the outputs are only counted as the input comes, and computed once the chunk is full or a delivery
    // needs them (ComputeDeferred): small input blocks then still make chunks long enough for the kernel.
    size_t ProduceByKernel(ResampleKernel::Path kernel, const TIn* dataIn, size_t dataInSize,
                           size_t& dataInIndex);
    // Computes the outputs of the inputs in the window into the output ring and empties the window; the
    // phase goes on from where the window's inputs leave it. Nothing happens when the window is empty.
    // A delivery that needs only some of the waiting outputs passes their number: then the outputs of the
    // first inputs are computed, at least needed of them, cut where the kernel's lanes are full, and the
    // other inputs stay in the window with their outputs waiting.
    void ComputeDeferred(size_t needed = SIZE_MAX);
    // The number of the window's inputs whose outputs ComputeDeferred(needed) computes.
    size_t DeferredInputsFor(size_t needed) const;
    // Pushes samples into the history ring and after the deferred ones into the window.
    void PushChunk(const TIn* samples, size_t count);
    // At least as many outputs as the main loop produces from inputCount samples starting at that phase.
    double OutputsBound(size_t inputCount, double phase) const;
    // Outputs the main loop would produce from the next inputCount samples, counted up to limit + 1;
    // 0 when a bound already shows that they are no more than limit.
    size_t CountOutputsDue(size_t inputCount, size_t limit) const;

    FilterBank m_filterCoeffs;
    std::vector<TIn> m_inHistory;
    CWriteReadRingBuffer<TOut> m_outRingBuffer;
    int m_interpolationFactor = 1;
    double m_decimationFactor = 1.0;
    double m_passFreq = 0.25;
    double m_stopFreq = 0.75;

public:
    // The owner reads the filter length directly.
    int m_numFiltCoeff = 0;

private:
    int m_historyWriteIndex = 0;
    int m_historySize = 0;
    const int m_minHistorySize = 500;
    double m_phase = 0.0;
    size_t m_maxOutBufferSize = 0;
    size_t m_outputLimit = 0;
    size_t m_numInConsumed = 0;
    size_t m_numOutProduced = 0;
    size_t m_numOutDelivered = 0;

    // Working storage of the vectorised kernels, all of it sized or freed by FitKernelStorage.
    std::vector<const double*> m_branchTaps;             // into m_paddedTaps where it is not empty
    std::vector<double> m_paddedTaps;                    // the bank with kTapPadding zeros around each branch
    std::vector<double> m_window;                        // nc - 1 samples of history, then a chunk of input
    std::vector<double> m_kernelScratch;
    std::vector<ResampleKernel::DueOutput> m_dueOutputs;  // as many as a chunk can bring
    // The first period of the waiting outputs when a regular chunk before them left it (valid while
    // m_periodBits >= 0): the outputs due from m_deferredPhase with those steps, listed without stepping.
    std::vector<ResampleKernel::DueOutput> m_period;
    double m_periodPhase = 0.0;
    int m_periodBits = -1;
    std::vector<double> m_dueResults;

    // The inputs in the window after its nc - 1 samples of history, and the outputs they bring that are
    // counted as pending but not yet in the output ring: planned from m_deferredPhase with the exact steps
    // of m_deferredBits fraction bits (-1: the double steps, never left waiting), by m_deferredKernel.
    size_t m_deferredInputs = 0;
    size_t m_deferredOutputs = 0;
    double m_deferredPhase = 0.0;
    int m_deferredBits = -1;
    ResampleKernel::Path m_deferredKernel = nullptr;
};
