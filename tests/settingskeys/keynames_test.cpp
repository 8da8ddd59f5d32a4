/*
 * Checks the key name constants that two source units each build for themselves, comparing them
 * with literal tables of the expected text. The parameterised tests run once per unit: the fixture
 * fetches that unit's set through a function pointer and flattens it into one list of text,
 * CStringW values first and std::wstring values after them. Tests of order and completeness index
 * the set directly, while those on blanks, joined and repeated values search the flat list. A last
 * test, outside the fixture, puts both sets side by side to show that they hold equal text in
 * different objects.
 */
#include "settingskeys/keynameset.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using KeyNameConstants::KeyNameSet;

// Every CStringW value, character for character, in order.
const wchar_t* const kExpectedStrings[] = {
    L"Scan", L"VibController", L"Generator", L"Multiplexer", L"USB/RS232 Adapter", L"Camera",
    L"DistanceSensor", L"ZStageController", L"XYStageAxesController", L"CoherenceOptimizer", L"Active",
    L"BurstPause", L"Connection", L"AvgCount", L"DecoderOutputModeDigital", L"CommitInterval in MByte",
    L"LastAuto_Connection", L"LastAuto_Address", L"IEEE Address", L"ComPort", L"Video Signal Type", L"RS232",
    L"GPIB", L"Auto", L"None", L"Intern", L"RS232 MPX", L"Top", L"Left", L"Right", L"Center", L"USB",
    L"Ethernet", L"Visa", L"XYZ", L"XY ", L"Z", L"Peripheral Hardware", L"Software Settings", L"FrontEnd",
    L"FrontEndSimulation", L"ScanHead", L"AcquisitionBoard", L"SpeckleTrackingRadius",
    L"SpeckleTrackingTimeFactor", L"VideoMapping", L"DefaultLenses", L"VorlVideoBCAM",
    L"WaitTimeBeforeSnapshot", L"VorlVideoGigE", L"WaitTimeBeforeSnapshot", L"Peripheral Hardware\\Video",
    L"ForceVideoMixingRenderer", L"HighContrastSpotBrightness", L"UseBinningForStreaming", L"Remote",
    L"ZoomFft --> FFTExt", L"ExternalGenerator --> InternalGenerator", L"ServerBusyDelay", L"ZEQ",
    L"Sonvara", L"Software\\Vorlane\\", L"\\UFF_Qzd", L"\\UFF_Wzd", L"\\UFF_Acq", L"\\MESCOPE_Qzd",
    L"\\MESCOPE_Wzd", L"\\MESCOPE_Acq", L"\\Atfx_Qzd", L"\\Atfx_Wzd", L"\\Atfx_Acq", L"View Mode", L"Mode",
    L"Preferences", L"ActivePage", L"RemeasureCount", L"MaxRangeFactor", L"RemeasureVTFailed",
    L"DisplayIndicators", L"DisplayCrossHair", L"DisplayIndicatorPosition", L"Signal Type",
    L"Video Properties", L"ColorMode", L"Shutter Speed", L"Gain", L"Brightness", L"Contrast", L"Hue",
    L"Saturation", L"IlluminationHardware", L"Transparency", L"FlipX", L"FlipY", L"CrossHair",
    L"TheaterMode", L"SettingsMgr", L"Types", L"AcqProperties", L"ActivePage", L"Directories", L"File",
    L"FileIndex", L"FileStyle", L"SaveAnimation", L"SaveGraphic", L"SaveGraphicIndex", L"SaveGraphicView",
    L"SaveGraphicStyle", L"SaveAscii", L"SaveAsciiIndex", L"SaveAsciiView", L"SaveAsciiStyle",
    L"FileFrqBand", L"FileFrqBandIndex", L"FileFrqBandStyle", L"FileFastScan", L"FileFastScanIndex",
    L"FileUff", L"FileUffIndex", L"FileUffStyle", L"FileUffImport", L"FileUffImportIndex",
    L"FileUffImportStyle", L"FileMEScope", L"FileMEScopeIndex", L"FileMEScopeStyle", L"FileAtfx",
    L"FileAtfxIndex", L"FileAtfxStyle", L"FileStlExport", L"FileStlExportIndex", L"FileStlExportStyle",
    L"FileStlExportPositiveCoordinates", L"FileStlExportMultiplicationFactor", L"FileAPS", L"FileAPSIndex",
    L"FileSettings", L"FileSettingsIndex", L"FileSettingsStyle", L"FileGenAmpCorr", L"FileGenUserDef",
    L"Folder", L"FolderStyle", L"SelectOptionFileDlg", L"SelectedFrequencyIndex", L"Display",
    L"AnimationFramesPerSecond", L"GraphicsTechnology", L"MaxSamples", L"LoadWindowSettings",
    L"Warning Level", L"MessagesLoggingEnabled", L"SuppressMessagesForAutomation", L"ScanHeadDlg",
    L"Vibrometer123Visible", L"Vibrometer4Visible", L"ChannelsVisible", L"BeamPosVisible",
    L"3DPositionVisible", L"2DPointVisible", L"CameraVisible", L"PanTiltVisible", L"Lens", L"XYStage",
    L"XYStageXValue", L"XYStageYValue", L"ZStageZValue", L"PosDeviceMoveRelative", L"Docked", L"X", L"Y",
    L"BrowserDlg", L"MessageDlg", L"AcqBarState", L"AcqBarShow", L"AcqPosX", L"AcqPosY", L"AcqHorzSizeX",
    L"AcqHorzSizeY", L"AcqVertSizeX", L"AcqVertSizeY", L"AcqFloatSizeX", L"AcqFloatSizeY", L"PresBarState",
    L"PresBarShow", L"PresPosX", L"PresPosY", L"PresHorzSizeX", L"PresHorzSizeY", L"PresVertSizeX",
    L"PresVertSizeY", L"PresFloatSizeX", L"PresFloatSizeY", L"BrowserActiveItemPresentation",
    L"BrowserActiveItemAcquisition", L"FileSaveDlg", L"SaveCopy", L"ScanOrder", L"Weight Factor X",
    L"MaxTSPoints", L"FrequencyBandDlg", L"Height", L"Editor", L"FileInfoDlg", L"FileInfoDlgEditComment",
    L"UFF", L"Distance", L"Direction", L"Compatible", L"Unix", L"Reference Point", L"Index Offset",
    L"Align3DDlg", L"Unit", L"TargetQuality", L"CbdDialog", L"ApsPropDlg", L"ImportScaleDlg",
    L"ImportSelectionDlg", L"EditUSDDlg", L"SigProWizardDlg", L"SignalsDialog", L"UserSignalsDlg",
    L"UserSignalsImportDlg", L"ConnectPointsDlg", L"FactorMaxLength", L"MaxFaceAngle", L"CoarsenGridDlg",
    L"PointReductionFactor", L"DeletePoints", L"MRUMacros", L"MRUAcquisitionMacros", L"FileSigPro",
    L"FileSigProStyle", L"BrowserSaveSettings", L"BrowserSaveSettingsStyle", L"View Properties", L"Light",
    L"CoordinateSystem", L"ZeroGrid", L"DataGrid", L"VideoPlane", L"VideoPlaneTransparency",
    L"Parallelprojection", L"DataTransparency", L"BackgroundColor", L"BackgroundColorLow",
    L"BackgroundColorHigh", L"LegendColor", L"LegendColorLow", L"LegendColorHigh", L"TitleColor",
    L"TitleColorLow", L"TitleColorHigh", L"TitleShow", L"TitleString", L"TitleFont", L"IsolinesCount",
    L"IsolinesThickness", L"InterpolatePoints", L"InterpolateDisabledPoints", L"FilterData", L"Labels",
    L"LabelSelection", L"LabelColor", L"LabelColorLow", L"LabelColorHigh", L"ScanRange", L"ViewStyle3D",
    L"ViewStyle", L"CameraPositionX", L"CameraPositionY", L"CameraPositionZ", L"CameraFocalPointX",
    L"CameraFocalPointY", L"CameraFocalPointZ", L"CameraViewUpX", L"CameraViewUpY", L"CameraViewUpZ",
    L"CameraViewAngle", L"CameraParallelScale", L"CameraParallelProjection", L"MonochromeVideo",
    L"ShowXComponent", L"ShowYComponent", L"ShowZComponent", L"ActivePalette", L"DataScale", L"Geometry",
    L"CalculateFocusValues", L"GeneratorAmplitudeLimit", L"Active", L"SignalMax", L"SignalMin",
    L"GeneratorEnabled", L"Scan\\Triangulation", L"UsingTriangulationDuringScan", L"QualityTargetMax",
    L"QualityTargetMin", L"GainValue", L"IrisValue", L"ShutterSpeedValue", L"FirstPointsCount",
    L"EveryPointCount", L"VideoDistanceMax", L"FastAdjustDistanceMax", L"CorrectionValues", L"CorrectionMax",
    L"AdjustDistanceFactor", L"3dDistanceMax", L"MessageCountMax", L"ImageBrightnessTarget",
    L"ImageBrightnessTargetMax", L"3D-KT LaserAngles", L"TKR-60-Z LaserAngles", L"DefaultLaserAngles",
    L"LaserFocus", L"LaserFocusMinDistance", L"Vorlane", L"VorlScanHead", L"GeometryScanner",
    L"SignalLevelThresholdQVRB27", L"SignalLevelThresholdKPT408", L"OffsetX", L"OffsetY", L"OffsetDistance",
    L"FocalLengthTop", L"FocalLengthLeft", L"FocalLengthRight", L"AutoFocusFastTolerance",
    L"FocusPosInfinite", L"FocusPosInfiniteRange", L"VorlProperties", L"IgnoreLoadErrors",
    L"VorlAcquisition", L"FilterGraph", L"ZEQ740", L"OffsetGainCorrection", L"Channel_%d",
    L"CompactFileFormat2", L"FastFileFormat2", L"GateInAtAuxIn", L"DebugMode", L"SmoothOnOffTime",
    L"MapTriggerAndMslInAnalogChannel", L"DecoderHeadroom", L"Active", L"Always", L"ShowTestSignal",
    L"LogTestSignal", L"TestSignalFrequency", L"TestSignalAmplitude", L"Periods", L"WaitTime", L"Window",
    L"CorrectGain", L"Valid", L"OffsetError", L"OffsetErrorNormalized", L"GainError", L"WLAN", L"IP",
    L"Port", L"AdditionalVibrometerSignalDelay", L"ObjectiveTemperatureAddTolerance", L"SensorheadAlignment",
    L"LaserIntensity", L"IlluminationIntensity", L"LaserOn", L"APS", L"Raster", L"InvertZoomForPinchGesture",
    L"Testing64BitApps", L"Commit4GBAddressSpace", L"ControllerNextServiceDate", L"ControllerReminderSoon",
    L"ControllerReminderExpired", L"Teds", L"Channel", L"TedsUsed", L"DecoderName", L"OverviewImage",
    L"PixelsToCutWidth", L"PixelsToCutHeight", L"MaxPixels", L"RotationAngle",
};

// Every std::wstring value, character for character, in order.
const wchar_t* const kExpectedWideStrings[] = {
    L"EthernetAcquisition", L"Offset[V]", L"MessageOutputPeriod[sec]", L"PositioningDevice",
    L"PositioningDeviceType", L"MoveDUT", L"SettlingTimeMSec", L"SettlingTimeZAxisMSec", L"DepthOfFocus",
    L"AxisIncrement", L"PositioningTolerance", L"PositioningAxis_X", L"PositioningAxis_Y",
    L"PositioningAxis_Z", L"FastStart", L"ManualFocusVelocity", L"ZEQ740Simu", L"UpdatePeriod[msec]",
    L"GenDataSeqErrorInducedByAcqDataSeqError", L"SuppressSendAcqData", L"MultiSyncLineError",
    L"SendAcqDataSeqError", L"SendGenDataSeqError", L"SuppressSendGenRequest", L"SuppressErrorPacket",
    L"SignalWaveFormSinus", L"SignalAmplitude", L"SignalFrequency", L"SignalToNoiseRatiodB",
    L"VorlScanHead\\Scanner", L"MirrorWaitTimeOffsetXPercent", L"MirrorWaitTimeOffsetYPercent",
    L"VorlAlignment", L"CameraAlignmentMaxFitIterations", L"CameraAlignmentFitTolerance",
    L"VorlSignalGenerator", L"MaxUserDefinedSamples", L"ScanGridPinned", L"AutoPolygonDlg",
    L"RegionTolerance", L"BoundaryPolygonQuality", L"RegionExpansion", L"ApplyToLatestRegionOnly",
    L"CreatePolygonsForHoles", L"SelectOutliersHostDlg", L"LastUsedMethod", L"RestrictToPreselected",
    L"Magnitude", L"Magnitude", L"2D Filter", L"DeviationFactor", L"3D Filter", L"FilterSize", L"ErrorSigma",
    L"ClippingPlanesDlg", L"MinX", L"MaxX", L"MinY", L"MaxY", L"MinZ", L"MaxZ", L"Near", L"Far",
    L"RelativePosition", L"IsEnabled", L"LengthUnit", L"AutoFocusPosDev", L"DontDrawAutoFocusData",
    L"MoveRange", L"MoveRangeRestricted ", L"TriggerOffset", L"MinMoveRange", L"Velocity", L"SearchAtOnce",
    L"NoiseThreshold", L"MinPeakDistanceToEnd", L"DumpNoiseData", L"FftLines", L"DecoderCalibrationFactor",
    L"DiagnosticVT", L"ComPortPi", L"ComPortVorlane", L"VideoControl", L"UseShutterForSnapshot",
};

// Both counts are written out by hand and checked against the tables and the sets, so adding a
// constant means changing the table and its count together. The two add up to 471 values.
constexpr std::size_t kStringCount = 387;
constexpr std::size_t kWideStringCount = 84;

// The full text of a CStringW, embedded zeros and trailing blanks included.
std::wstring Text(const CStringW& value)
{
    // The explicit length matters: a std::wstring built from the pointer alone would stop at the
    // first embedded zero and hide whatever follows it.
    return std::wstring(value.GetString(), static_cast<std::size_t>(value.GetLength()));
}

// Every value of a set, the CStringW constants first.
std::vector<std::wstring> AllValues(const KeyNameSet& keyNames)
{
    // The order is kept, so an index here is a position in the set: CStringW constants take 0 to
    // 386 and the first std::wstring constant, EthernetAcquisition, is at 387.
    std::vector<std::wstring> values;
    for (const CStringW* value : keyNames.strings)
        values.push_back(Text(*value));
    for (const std::wstring* value : keyNames.wideStrings)
        values.push_back(*value);
    return values;
}

std::ptrdiff_t PositionOf(const std::vector<std::wstring>& values, const std::wstring& value)
{
    // Gives the index of the first match. A missing value yields values.size(), one past the last
    // valid index.
    return std::find(values.begin(), values.end(), value) - values.begin();
}

// One run of the fixture. It holds the getter and not the set, so listing the cases does not touch
// the constants; the set is fetched when a test object is built.
struct UnitCase
{
    const char* name;
    const KeyNameSet& (*getKeyNames)();
};

// googletest finds this overload by argument-dependent lookup and uses it where it prints the
// parameter, giving "First unit" in place of a dump of the struct's bytes.
void PrintTo(const UnitCase& unit, std::ostream* out)
{
    *out << unit.name << " unit";
}

class KeyNameUnit : public ::testing::TestWithParam<UnitCase>
{
protected:
    // Members are initialised in the order of declaration, so this has to stay ahead of values,
    // which is built from it.
    const KeyNameSet& keyNames = GetParam().getKeyNames();
    const std::vector<std::wstring> values = AllValues(keyNames);
};

// Comparing a std::wstring with a table entry takes the whole length into account, so an extra
// trailing blank or embedded zero in a constant fails even when the visible text agrees.
TEST_P(KeyNameUnit, HoldsEveryValueCharacterForCharacterInOrder)
{
    // The sizes are asserted before the loops because the counts serve as the bounds for indexing
    // both the table and the set. The check on the table also catches a lost comma, which would
    // join two neighbouring literals into one and leave 386 entries.
    ASSERT_EQ(std::size(kExpectedStrings), kStringCount);
    ASSERT_EQ(std::size(kExpectedWideStrings), kWideStringCount);
    ASSERT_EQ(keyNames.strings.size(), kStringCount);
    ASSERT_EQ(keyNames.wideStrings.size(), kWideStringCount);
    // Expectations and not assertions, so one wrong constant does not hide the others; the index
    // tells apart entries that have the same text.
    for (std::size_t i = 0; i < kStringCount; ++i)
        EXPECT_EQ(Text(*keyNames.strings[i]), kExpectedStrings[i]) << "CStringW constant " << i;
    for (std::size_t i = 0; i < kWideStringCount; ++i)
        EXPECT_EQ(*keyNames.wideStrings[i], kExpectedWideStrings[i]) << "std::wstring constant " << i;
}

TEST_P(KeyNameUnit, CStringWConstantsComeBeforeTheStdWstringConstants)
{
    // back() and front() are undefined on an empty vector, so emptiness has to end the test first.
    ASSERT_FALSE(keyNames.strings.empty());
    ASSERT_FALSE(keyNames.wideStrings.empty());
    // These two values meet at the border in the flat list: RotationAngle is the last CStringW at
    // 386 and EthernetAcquisition follows at 387. A constant added at the end of the first group
    // or the start of the second needs this test changed as well.
    EXPECT_EQ(*keyNames.strings.back(), L"RotationAngle");
    EXPECT_EQ(*keyNames.wideStrings.front(), L"EthernetAcquisition");
}

TEST_P(KeyNameUnit, TrailingBlanksBelongToTheValue)
{
    // The braces hold pointers to literals, and the loop variable turns each into a std::wstring,
    // which size and substr below need.
    for (const std::wstring withBlank : {L"XY ", L"MoveRangeRestricted "})
    {
        EXPECT_EQ(std::count(values.begin(), values.end(), withBlank), 1) << "value with blank";
        const std::wstring withoutBlank = withBlank.substr(0, withBlank.size() - 1);
        // Zero here means that no constant holds the trimmed text, such as L"XY" with 2 characters
        // for L"XY " with 3, which would be a different key.
        EXPECT_EQ(std::count(values.begin(), values.end(), withoutBlank), 0) << "value without blank";
    }
}

// A joined value is built at load from a constant defined before it: built in the wrong order it would
// lose its first part.
TEST_P(KeyNameUnit, JoinedValuesEqualTheirPartsWithOneBackslash)
{
    struct Join
    {
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* joined;
    };
    for (const Join& join : {Join{L"Peripheral Hardware", L"\\Video", L"Peripheral Hardware\\Video"},
                             Join{L"VorlScanHead", L"\\Scanner", L"VorlScanHead\\Scanner"}})
    {
        // In the first case the values stand at 37 and 51 of the flat list, both CStringW. In the
        // second the first part is a CStringW and the joined value a std::wstring at 416, 387 plus
        // 29, which is why the search runs over the combined list.
        const std::ptrdiff_t firstPosition = PositionOf(values, join.first);
        const std::ptrdiff_t joinedPosition = PositionOf(values, join.joined);
        // A missing joined value has the position values.size(), so this has to stop the test
        // before the index is used below. It is also where a wrong build order shows: with an
        // empty first part the constant would read \Video alone, and the search for the full text
        // would find nothing.
        ASSERT_LT(joinedPosition, static_cast<std::ptrdiff_t>(values.size())) << "joined value missing";
        EXPECT_LT(firstPosition, joinedPosition) << "first part defined after the joined value";
        EXPECT_EQ(values[joinedPosition], values[firstPosition] + join.second);
        EXPECT_EQ(std::count(values[joinedPosition].begin(), values[joinedPosition].end(), L'\\'), 1);
    }
}

// Some texts occur more than once, under different constants. The test fixes which ones and how
// often, and then shows that the repeats are separate objects and not one object listed twice.
TEST_P(KeyNameUnit, RepeatedValuesAreSeparateConstants)
{
    std::map<std::wstring, int> occurrences;
    for (const std::wstring& value : values)
        ++occurrences[value];
    std::map<std::wstring, int> repeated;
    for (const auto& [value, count] : occurrences)
        if (count > 1)
            repeated[value] = count;
    // The whole map is compared, so a new repetition fails as does one that disappears. Active
    // counts 3 because the CStringW table has it in three places; Magnitude is the one pair among
    // the std::wstring values.
    const std::map<std::wstring, int> expected{
        {L"Active", 3}, {L"ActivePage", 2}, {L"Magnitude", 2}, {L"WaitTimeBeforeSnapshot", 2}};
    EXPECT_EQ(repeated, expected);

    // const void* lets the addresses of both string types share a set. The repeats leave 466
    // distinct texts (471 less 2 for Active and 1 for each of the other three), yet the set must
    // hold 471 addresses, so two constants that shared an object would make it smaller.
    std::set<const void*> addresses(keyNames.strings.begin(), keyNames.strings.end());
    addresses.insert(keyNames.wideStrings.begin(), keyNames.wideStrings.end());
    EXPECT_EQ(addresses.size(), kStringCount + kWideStringCount);
}

// Five parameterised tests times two units make ten runs. The last argument supplies the name
// suffix, First or Second, which googletest needs to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Units, KeyNameUnit,
                         ::testing::Values(UnitCase{"First", KeyNameConstants::GetFirstUnitKeyNames},
                                           UnitCase{"Second", KeyNameConstants::GetSecondUnitKeyNames}),
                         [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// Each including source file builds a set of its own, and the two sets agree value for value.
TEST(KeyNameUnits, BuildTwoSeparateSetsWithTheSameValuesInTheSameOrder)
{
    const KeyNameSet& first = KeyNameConstants::GetFirstUnitKeyNames();
    const KeyNameSet& second = KeyNameConstants::GetSecondUnitKeyNames();
    // The loops take their bound from the first set and index the second with it, so unequal sizes
    // must stop the test here.
    ASSERT_EQ(first.strings.size(), second.strings.size());
    ASSERT_EQ(first.wideStrings.size(), second.wideStrings.size());
    for (std::size_t i = 0; i < first.strings.size(); ++i)
    {
        // This compares the pointers and the next line the text: the constants must be different
        // objects with equal content. A pointer match would mean that both units refer to one
        // shared constant.
        EXPECT_NE(first.strings[i], second.strings[i]) << "CStringW constant " << i << " is shared";
        EXPECT_EQ(Text(*first.strings[i]), Text(*second.strings[i])) << "CStringW constant " << i;
    }
    for (std::size_t i = 0; i < first.wideStrings.size(); ++i)
    {
        EXPECT_NE(first.wideStrings[i], second.wideStrings[i]) << "std::wstring constant " << i << " is shared";
        EXPECT_EQ(*first.wideStrings[i], *second.wideStrings[i]) << "std::wstring constant " << i;
    }
}

} // namespace
