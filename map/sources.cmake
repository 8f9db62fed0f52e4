# One source per line: list(APPEND MARL_CORE_SOURCES map/X.cpp) or list(APPEND MARL_UI_SOURCES map/X.cpp).
list(APPEND MARL_CORE_SOURCES map/SurveyFrame.cpp)
