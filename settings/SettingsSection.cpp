#include "settings/SettingsSection.h"

// The moc code of the sections' signal is built with this file.
