# One source per line: list(APPEND MARL_CORE_SOURCES monitor/X.cpp) or list(APPEND MARL_UI_SOURCES monitor/X.cpp).
list(APPEND MARL_CORE_SOURCES monitor/ReportParsers.cpp)
list(APPEND MARL_UI_SOURCES monitor/SystemReport.cpp)
list(APPEND MARL_CORE_SOURCES monitor/AlarmRecord.cpp)
list(APPEND MARL_CORE_SOURCES monitor/AlarmList.cpp)
list(APPEND MARL_UI_SOURCES monitor/AlarmListModel.cpp)
list(APPEND MARL_UI_SOURCES monitor/AlarmWindow.cpp)
