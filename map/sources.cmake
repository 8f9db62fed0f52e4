# One source per line: list(APPEND MARL_CORE_SOURCES map/X.cpp) or list(APPEND MARL_UI_SOURCES map/X.cpp).
list(APPEND MARL_CORE_SOURCES map/SurveyFrame.cpp)
list(APPEND MARL_CORE_SOURCES map/Footprint.cpp)
list(APPEND MARL_CORE_SOURCES map/Coverage.cpp)
list(APPEND MARL_CORE_SOURCES map/SurveyTrack.cpp)
list(APPEND MARL_CORE_SOURCES map/FixFilter.cpp)
list(APPEND MARL_CORE_SOURCES map/SurveyMap.cpp)
list(APPEND MARL_CORE_SOURCES map/GdalSupport.cpp)
list(APPEND MARL_CORE_SOURCES map/MapExport.cpp)
