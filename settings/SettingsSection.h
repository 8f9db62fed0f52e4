#pragma once

#include <QObject>

#include <functional>
#include <utility>

// One typed part of the console's settings. Its owner reads and changes it here; whoever else shows or
// uses it connects to Changed. A change that alters what is stored marks its file for the next save,
// which runs once after a burst of changes (and at quit), not at every change.
class CSettingsSection : public QObject
{
    Q_OBJECT
public:
    // Whether the values came from the settings file at start, rather than from what memory held
    // when the file could be neither read nor made.
    bool Loaded() const { return m_loaded ? *m_loaded : false; }
    // Its file has been read anew: the listeners take the values again.
    void Reread() { emit Changed(); }

signals:
    void Changed();

protected:
    // loaded: the flag of the file the section lives in; changed: marks that file for saving.
    CSettingsSection(const bool* loaded, std::function<void()> changed)
        : m_loaded(loaded), m_changed(std::move(changed))
    {
    }
    // The values now differ: the listeners are told and, when what the file holds changed, the file
    // is due for saving.
    void Touched(bool stored = true)
    {
        if (stored && m_changed)
            m_changed();
        emit Changed();
    }

private:
    const bool* m_loaded;
    std::function<void()> m_changed;
};

template <typename Values> class TSettingsSection : public CSettingsSection
{
public:
    virtual Values Get() const = 0;
    // Stores values; only a real change reaches the listeners and the file.
    virtual void Set(const Values& values) = 0;
    // Reads, edits and stores in one step: section.Change([](auto& v) { v.plcPort = 6614; }).
    template <typename Edit> void Change(Edit&& edit)
    {
        Values v = Get();
        std::forward<Edit>(edit)(v);
        Set(v);
    }

protected:
    using CSettingsSection::CSettingsSection;
};
