# One source per line: list(APPEND MARL_CORE_SOURCES waterfall/X.cpp) or list(APPEND MARL_UI_SOURCES waterfall/X.cpp).
list(APPEND MARL_CORE_SOURCES waterfall/LineHistory.cpp)
list(APPEND MARL_CORE_SOURCES waterfall/DibBuffer.cpp)
list(APPEND MARL_CORE_SOURCES waterfall/WaterfallImage.cpp)
list(APPEND MARL_UI_SOURCES waterfall/WidgetSurface.cpp)
list(APPEND MARL_UI_SOURCES waterfall/DisplayPropertiesDlg.cpp)
list(APPEND MARL_UI_SOURCES waterfall/WaterfallDisplay.cpp)
list(APPEND MARL_UI_SOURCES waterfall/SbpDisplay.cpp)
