# One source per line: list(APPEND MARL_CORE_SOURCES waterfall/X.cpp) or list(APPEND MARL_UI_SOURCES waterfall/X.cpp).
list(APPEND MARL_CORE_SOURCES waterfall/LineHistory.cpp)
list(APPEND MARL_CORE_SOURCES waterfall/DibBuffer.cpp)
list(APPEND MARL_CORE_SOURCES waterfall/WaterfallImage.cpp)
list(APPEND MARL_CORE_SOURCES waterfall/PingRows.cpp)
list(APPEND MARL_CORE_SOURCES waterfall/ContactLabel.cpp)
list(APPEND MARL_UI_SOURCES waterfall/WidgetSurface.cpp)
list(APPEND MARL_UI_SOURCES waterfall/DisplayPropertiesDlg.cpp)
list(APPEND MARL_UI_SOURCES waterfall/WaterfallDisplay.cpp)
list(APPEND MARL_UI_SOURCES waterfall/SbpDisplay.cpp)
# The resampling's loop over a bin has a trip count known only at run time: gcc's -O2 leaves such loops
# scalar unless its cost model may weigh them.
set_source_files_properties(waterfall/WaterfallImage.cpp PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>")
