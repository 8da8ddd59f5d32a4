// The registered resample filter between the framework's test source and sink in a graph of the
// system's filter graph manager, made by class id; stopped and emptied at the end.
#pragma once

#include "tests/components/vdxframework/comtest.h"
#include "tests/support/graphpins.h"
#include "transform filter/vdxresample/ivdxresample.h"
#include "vdxtestfilters.h"

#include <control.h>

namespace ResampleTest {

// Source, resample filter and sink in one graph; stopped and emptied at the end.
struct ResampleGraph
{
    ResampleGraph()
    {
        graph = ComTest::Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        source = ComTest::Create<IBaseFilter>(CLSID_VdxTestSource, IID_IBaseFilter);
        resample = ComTest::Create<IBaseFilter>(CLSID_VDxResample, IID_IBaseFilter);
        sink = ComTest::Create<IBaseFilter>(CLSID_VdxTestSink, IID_IBaseFilter);
        EXPECT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
        EXPECT_EQ(graph->AddFilter(resample.Get(), L"Resample"), S_OK);
        EXPECT_EQ(graph->AddFilter(sink.Get(), L"Sink"), S_OK);
        settings = ComTest::Query<IVDxResample>(resample.Get(), IID_IVDxResample);
        sourceControl = ComTest::Query<IVdxTestSource>(source.Get(), IID_IVdxTestSource);
        sinkControl = ComTest::Query<IVdxTestSink>(sink.Get(), IID_IVdxTestSink);
        control = ComTest::Query<IMediaControl>(graph.Get(), IID_IMediaControl);
    }
    ~ResampleGraph()
    {
        if (control)
            control->Stop();
        for (IBaseFilter* filter : { source.Get(), resample.Get(), sink.Get() })
            graph->RemoveFilter(filter);
    }

    HRESULT Connect(const CMediaType& inputType, const CMediaType& outputType)
    {
        HRESULT hr = graph->ConnectDirect(FindPin(source.Get(), PINDIR_OUTPUT).Get(),
                                          FindPin(resample.Get(), PINDIR_INPUT).Get(), &inputType);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(FindPin(resample.Get(), PINDIR_OUTPUT).Get(),
                                      FindPin(sink.Get(), PINDIR_INPUT).Get(), &outputType);
        return hr;
    }

    ComRef<IGraphBuilder> graph;
    ComRef<IBaseFilter> source, resample, sink;
    ComRef<IVDxResample> settings;
    ComRef<IVdxTestSource> sourceControl;
    ComRef<IVdxTestSink> sinkControl;
    ComRef<IMediaControl> control;
};

} // namespace ResampleTest
