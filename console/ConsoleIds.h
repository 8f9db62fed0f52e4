#pragma once

// The console's control ids (template 102).
namespace ConsoleId
{
constexpr int Hidden = 1;
constexpr int Tabs = 1000;
constexpr int AlarmView = 1001;
constexpr int ViewNavigation = 1004;
constexpr int ViewDataTable = 1005;
constexpr int ReportList = 1006;
constexpr int ReportGeneral = 1007;
constexpr int ReportRunlist = 1008;
constexpr int ReportModules = 1009;
constexpr int Record = 1011;
constexpr int Stop = 1012;
constexpr int Smaller = 1023;
constexpr int Clock = 1024;
constexpr int PlaybackTime = 1025;
constexpr int Quit = 1026;
constexpr int Larger = 1027;
constexpr int FrameStep1 = 1028;
constexpr int FrameStep2 = 1029;
constexpr int ViewSbp = 1030;
constexpr int Mode = 1031;
constexpr int ViewBathy = 1032;
constexpr int ViewAttitudes = 1043;
constexpr int ViewDepth = 1044;
constexpr int ViewSssHf = 1045;
constexpr int ViewSssLf = 1046;
constexpr int ViewHeading = 1047;
constexpr int AlarmLamp = 1050;
constexpr int RefreshReport = 1062;
constexpr int LampGeneral = 1063;
constexpr int LampRunlist = 1064;
constexpr int LampModules = 1065;
constexpr int LampRefresh = 1067;
constexpr int ReportHealth = 1150;
constexpr int LampHealth = 1151;
constexpr int Mute = 1156;
constexpr int ViewWedge = 1180;
constexpr int ViewAll = 1181;
// Not of the template: the count of records the intake could not keep.
constexpr int LostRecords = 2001;
// Not of the template: shows and hides the survey map, in the strip below the pages.
constexpr int ViewMap = 2002;
} // namespace ConsoleId

// The tab pages by index.
namespace ConsolePage
{
constexpr int Setup = 0;
constexpr int Displays = 1;
constexpr int SssHf = 2;
constexpr int SssLf = 3;
constexpr int Sbp = 4;
constexpr int QvSystem = 5;
constexpr int Playback = 6;
// One past the last index, as the pages run from 0 to 6. A page added at the end takes 7, and this
// becomes 8.
constexpr int Count = 7;
} // namespace ConsolePage
