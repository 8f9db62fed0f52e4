# One source per line: list(APPEND MARL_CORE_SOURCES controls/X.cpp) or list(APPEND MARL_UI_SOURCES controls/X.cpp).
