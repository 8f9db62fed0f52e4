# One source per line: list(APPEND MARL_CORE_SOURCES sonar/X.cpp) or list(APPEND MARL_UI_SOURCES sonar/X.cpp).
list(APPEND MARL_CORE_SOURCES sonar/SonarDescription.cpp)
