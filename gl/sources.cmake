# One source per line: list(APPEND MARL_CORE_SOURCES gl/X.cpp) or list(APPEND MARL_UI_SOURCES gl/X.cpp).
list(APPEND MARL_CORE_SOURCES gl/ColourRamp.cpp)
list(APPEND MARL_CORE_SOURCES gl/BathyProfile.cpp)
list(APPEND MARL_CORE_SOURCES gl/WedgeModel.cpp)
list(APPEND MARL_UI_SOURCES gl/GLWindow.cpp)
list(APPEND MARL_UI_SOURCES gl/BathyDisplay.cpp)
list(APPEND MARL_UI_SOURCES gl/BathyDisplayDlg.cpp)
list(APPEND MARL_UI_SOURCES gl/WedgeDisplay.cpp)
list(APPEND MARL_UI_SOURCES gl/ImageryDisplayDlg.cpp)
