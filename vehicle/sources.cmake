# One source per line: list(APPEND MARL_CORE_SOURCES vehicle/X.cpp) or list(APPEND MARL_UI_SOURCES vehicle/X.cpp).
