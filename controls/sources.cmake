# One source per line: list(APPEND MARL_CORE_SOURCES controls/X.cpp) or list(APPEND MARL_UI_SOURCES controls/X.cpp).
list(APPEND MARL_UI_SOURCES controls/ColourStatic.cpp)
list(APPEND MARL_UI_SOURCES controls/DibImage.cpp)
list(APPEND MARL_UI_SOURCES controls/ShadeButton.cpp)
list(APPEND MARL_UI_SOURCES controls/ForwardingListCtrl.cpp)
list(APPEND MARL_UI_SOURCES controls/LampStatic.cpp)
list(APPEND MARL_UI_SOURCES controls/ConsoleTabCtrl.cpp)
list(APPEND MARL_UI_SOURCES controls/CustomValueDlg.cpp)
list(APPEND MARL_UI_SOURCES controls/ListLook.cpp)
