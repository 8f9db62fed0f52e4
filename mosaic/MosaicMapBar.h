#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class CMosaicMapLayer;
class CMosaicSession;
class CShadeButton;
class IMessageBoxService;
class QLabel;
class QSlider;
struct MosaicSettings;
template <typename Values> class TSettingsSection;

// The mosaic's row under the survey map: the side-scan mosaic and the depth grid switched on and off,
// HF or LF, the depth grid's transparency, the two exports, and a line that says what the mosaic holds
// (or that the worker fell behind, or that it stopped growing). The switches are kept in the settings.
class CMosaicMapBar : public QWidget
{
public:
    enum Id
    {
        IdMosaic = 101,
        IdLf = 102,
        IdDepth = 103,
        IdOpacity = 104,
        IdExportMosaic = 105,
        IdExportDepth = 106,
        IdStatus = 107
    };
    static constexpr int StatusEveryMs = 1000;

    CMosaicMapBar(CMosaicSession& session, CMosaicMapLayer& hf, CMosaicMapLayer& lf, CMosaicMapLayer& depth,
                  TSettingsSection<MosaicSettings>& settings, IMessageBoxService& boxes,
                  QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    QString StatusText() const;
    void OnExport(bool depth);

private:
    void Apply();
    void Exported(const QString& path, bool ok, const QString& message);

    CMosaicSession& m_session;
    CMosaicMapLayer& m_hf;
    CMosaicMapLayer& m_lf;
    CMosaicMapLayer& m_depth;
    TSettingsSection<MosaicSettings>& m_settings;
    IMessageBoxService& m_boxes;
    QLabel* m_status = nullptr;
    QSlider* m_opacity = nullptr;
};
