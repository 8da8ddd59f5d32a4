// The typed transforms between the preroll filter and the resampling engine: one class per pair
// of input and output sample types, each owning one engine.
#pragma once

#include "com/com/detail/resample.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <boost/numeric/conversion/cast.hpp>
#include <boost/rational.hpp>

#include <cstddef>
#include <memory>
#include <type_traits>

// The preroll filter's view of a transform: it knows no sample types.
class CResampleTransFormBase
{
public:
    virtual ~CResampleTransFormBase() = default;

    // Sizes for the coming stream and the filter design; makes or redesigns the engine.
    virtual HRESULT Init(boost::rational<int> decimateFactor, size_t maxOutputSampleBuffer, size_t outputSampleLimit,
                         double attenuation, double passband) = 0;
    // Consumes pDataIn from *puiInIndex on, writes at most uiOutSize samples to pDataOut and adds
    // their number to *puiOutCount.
    virtual HRESULT Transform(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize, UINT* puiInIndex,
                              void* pDataOut, UINT uiOutSize, UINT* puiOutCount) = 0;
    // Half the per-branch filter length: the engine's delay in input samples. Throws on failure.
    virtual int GetPreRoll(boost::rational<int> decimateFactor, double attenuation, double passband) = 0;
    // Restarts the engine's stream.
    virtual HRESULT Reset(double prerollRemainder) = 0;
};

template <class TYPE_IN, class TYPE_OUT>
class CResampleTransForm : public CResampleTransFormBase
{
public:
    HRESULT Init(boost::rational<int> decimateFactor, size_t maxOutputSampleBuffer, size_t outputSampleLimit,
                 double attenuation, double passband) override
    {
        try {
            VORL_CHECK(maxOutputSampleBuffer > 0);
            m_maxOutputSampleBuffer = maxOutputSampleBuffer;
            m_outputSampleLimit = outputSampleLimit;
            InitFilter(decimateFactor, attenuation, passband);
            return S_OK;
        }
        VORL_CATCH_TO_HRESULT
    }

    HRESULT Transform(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize, UINT* puiInIndex,
                      void* pDataOut, UINT uiOutSize, UINT* puiOutCount) override
    {
        try {
            if constexpr (!std::is_floating_point<TYPE_OUT>::value) {
                VORL_CHECK(std::is_floating_point<TYPE_OUT>::value);
            } else {
                VORL_CHECK_POINTER(m_resample);
                VORL_CHECK_POINTER(pDataIn);
                VORL_CHECK_POINTER(pDataOut);
                VORL_CHECK(uiOutSize <= m_maxOutputSampleBuffer);
                size_t index = *puiInIndex;
                const size_t produced = m_resample->ResampleBlockwise(
                    static_cast<TYPE_OUT*>(pDataOut), uiOutSize, static_cast<const TYPE_IN*>(pDataIn), uiInSize, index,
                    bFinish, *pbInputDone);
                *puiInIndex = boost::numeric_cast<UINT>(index);
                *puiOutCount += boost::numeric_cast<UINT>(produced);
            }
            return S_OK;
        }
        VORL_CATCH_TO_HRESULT
    }

    int GetPreRoll(boost::rational<int> decimateFactor, double attenuation, double passband) override
    {
        return InitFilter(decimateFactor, attenuation, passband) / 2;
    }

    HRESULT Reset(double prerollRemainder) override
    {
        try {
            VORL_CHECK_POINTER(m_resample);
            m_resample->Reset(m_maxOutputSampleBuffer, m_outputSampleLimit, prerollRemainder);
            return S_OK;
        }
        VORL_CATCH_TO_HRESULT
    }

    // Makes the engine, or redesigns the one there is, and returns its per-branch filter length. A start
    // asks for the preroll and then initialises with the same design: that design is made once.
    int InitFilter(boost::rational<int> decimateFactor, double attenuation, double passband)
    {
        const int interpolationFactor = decimateFactor.denominator();
        const double decimationFactor = static_cast<double>(decimateFactor.numerator());
        const Design design{decimateFactor, attenuation, passband};
        if (!m_resample)
            m_resample = std::make_unique<CResample<TYPE_OUT, TYPE_IN>>(interpolationFactor, decimationFactor,
                                                                          attenuation, passband);
        else if (!(design == m_design))
            m_resample->InitFilter(interpolationFactor, decimationFactor, attenuation, passband);
        m_design = design;
        const int filterLength = m_resample->m_numFiltCoeff;
        VORL_CHECK(filterLength > 0 && filterLength % 2 == 0);
        return filterLength;
    }

private:
    struct Design
    {
        boost::rational<int> decimateFactor;
        double attenuation;
        double passband;
        bool operator==(const Design& other) const
        {
            return decimateFactor == other.decimateFactor && attenuation == other.attenuation &&
                   passband == other.passband;
        }
    };

    std::unique_ptr<CResample<TYPE_OUT, TYPE_IN>> m_resample;
    Design m_design{};                 // of m_resample
    size_t m_maxOutputSampleBuffer = 0;
    size_t m_outputSampleLimit = 0;
};
