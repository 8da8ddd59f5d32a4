// Checks of what the test sink recorded from one run of the test source.
#pragma once

#include "testfilters.h"

#include <gtest/gtest.h>

#include <string>

// How the source delivers: directly on its own thread, or through COutputQueue, whose thread
// is made because the sink says that its Receive can block (bAuto) or because bQueue asks for it.
struct DeliveryCase
{
    const char* name;
    BOOL useQueue;
    BOOL bAuto;
    bool onTheSourcesThread;
};

inline const DeliveryCase kDeliveryCases[] = {
    {"Deliver", FALSE, FALSE, true},
    {"OutputQueueThatAsksThePin", TRUE, TRUE, false},
    {"OutputQueueWithAThreadByRequest", TRUE, FALSE, false},
};

inline std::string DeliveryCaseName(const ::testing::TestParamInfo<DeliveryCase>& info)
{
    return info.param.name;
}

// Every sample arrived once, in order, with its times, flags and data; then one end of stream.
inline void ExpectCompleteStream(IDshowTestSink* pSink, long sampleCount, long bytesPerSample)
{
    long count = -1, endOfStream = -1, late = -1;
    ASSERT_EQ(pSink->GetSampleCount(&count), S_OK);
    pSink->GetEndOfStreamCount(&endOfStream);
    pSink->GetLateSampleCount(&late);
    ASSERT_EQ(count, sampleCount);
    EXPECT_EQ(endOfStream, 1);
    EXPECT_EQ(late, 0);
    for (long i = 0; i < count; ++i) {
        DshowTestSampleRecord record{};
        ASSERT_EQ(pSink->GetSample(i, &record), S_OK);
        EXPECT_EQ(record.tStart, i * kSampleDuration) << "sample " << i;
        EXPECT_EQ(record.tStop, (i + 1) * kSampleDuration) << "sample " << i;
        EXPECT_EQ(record.lActual, bytesPerSample) << "sample " << i;
        EXPECT_TRUE(record.bDataIntact) << "sample " << i;
        DWORD expectedFlags = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_SPLICEPOINT |
                              (i == 0 ? AM_SAMPLE_DATADISCONTINUITY : 0);
        EXPECT_EQ(record.dwSampleFlags & ~static_cast<DWORD>(AM_SAMPLE_TYPECHANGED), expectedFlags)
            << "sample " << i;
    }
}

// The thread that delivered each sample, relative to the source's own streaming thread.
inline void ExpectDeliveryThread(IDshowTestSource* pSource, IDshowTestSink* pSink, bool onTheSourcesThread)
{
    DWORD sourceThread = 0;
    ASSERT_EQ(pSource->GetStreamingThreadId(&sourceThread), S_OK);
    long count = 0;
    pSink->GetSampleCount(&count);
    for (long i = 0; i < count; ++i) {
        DshowTestSampleRecord record{};
        pSink->GetSample(i, &record);
        EXPECT_EQ(record.dwThreadId == sourceThread, onTheSourcesThread) << "sample " << i;
        EXPECT_NE(record.dwThreadId, GetCurrentThreadId()) << "sample " << i;
    }
}
