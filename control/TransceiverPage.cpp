#include "control/TransceiverPage.h"

#include "control/SonarButtons.h"
#include "controls/PageKeys.h"
#include "controls/ShadeButton.h"
#include "link/ControllerSession.h"
#include "sonar/SonarDescription.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace
{
// The pulse bar counts in microseconds, so one step is 0.01 ms.
constexpr int PulseStep = 10;
constexpr int RangeStepCount = int(RangeSteps.size());

// A bar end or position from a limit that may be anything a description holds: whole, and far from
// where an int would overflow.
int WholeOf(double v)
{
    // Tested first because clamp leaves NaN as it is, and converting NaN to int is undefined.
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::floor(v), -1e9, 1e9));
}

// The first index whose step is above v, starting at from; the count when none is.
int FirstStepAbove(double v, int from)
{
    // Relies on RangeSteps rising. A caller subtracts one to get the last step at or below v,
    // which is -1 when even the first step is above it.
    int i = std::max(from, 0);
    while (i < RangeStepCount && !(double(RangeSteps[size_t(i)]) > v))
        ++i;
    return i;
}

BarRange Ordered(int lo, int hi)
{
    // Reversed limits leave a bar of one place rather than one that cannot be set.
    return {lo, std::max(lo, hi)};
}

// A value the settings file holds, taken only when it is a number at or above zero.
float SaneSetting(float v, float fallback)
{
    return (std::isfinite(v) && v >= 0.0f) ? v : fallback;
}

// The whole part of a value sent as an int (gain), kept within int.
int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}
} // namespace

// Each end is the index of the last step at or below its limit. If the steps were 10, 20, 30 and
// 50, limits of 15 and 40 would give places 0 and 2, that is 10 to 30. A maximum below the first
// step makes hi -1, which Ordered raises to lo.
BarRange RangeBarEnds(double rangeMin, double rangeMax)
{
    const int lo = std::max(FirstStepAbove(rangeMin, 0) - 1, 0);
    const int hi = FirstStepAbove(rangeMax, lo) - 1;
    return Ordered(std::min(lo, RangeStepCount - 1), std::min(hi, RangeStepCount - 1));
}

// A line step only asks whether p is short of the end, so it can pass it by less than one step,
// while a page step stops there. With a bar from 15 to 500 and a step of 10, a line up from 18
// gives 8 and a page up gives 15. A code without a case leaves p where it is.
int ScrollTarget(ScrollCode code, int p, BarRange r, int step, int thumb)
{
    switch (code)
    {
    case ScrollCode::LineUp:
        return p > r.lo ? p - step : p;
    case ScrollCode::LineDown:
        return p < r.hi ? p + step : p;
    case ScrollCode::PageUp:
        return std::max(p - step, r.lo);
    case ScrollCode::PageDown:
        return std::min(p + step, r.hi);
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return thumb;
    case ScrollCode::Top:
        return r.lo;
    case ScrollCode::Bottom:
        return r.hi;
    default:
        return p;
    }
}

// A distance below the first step gives -1, which the clamp lifts to r.lo; r must have lo no
// higher than hi.
int RangeStepAtOrBelow(double metres, BarRange r)
{
    return std::clamp(FirstStepAbove(metres, 0) - 1, r.lo, r.hi);
}

CTransceiverPage::CTransceiverPage(TSettingsSection<TransceiverSettings>& settings,
                                   CControllerSession* session, const CSonarDescription* description,
                                   QWidget* parent)
    : QWidget(parent), m_settings(settings), m_session(session), m_description(description)
{
    const TransceiverSettings r = m_settings.Get();
    m_range = SaneSetting(r.range, 100.0f);
    m_maxPingRate = SaneSetting(r.maxPingRate, 1.0f);
    m_pulseWidth = SaneSetting(r.pulseWidth, 0.0f);
    m_gain = std::isfinite(r.gain) ? r.gain : 0.0f;
    BuildControls();
    EnableControls(false);
}

void CTransceiverPage::BuildControls()
{
    auto* outer = new QGridLayout(this);
    auto* transceiver = new QGroupBox(QStringLiteral("Transceiver Settings"), this);
    auto* tGrid = new QGridLayout(transceiver);
    auto* receiver = new QGroupBox(QStringLiteral("Receiver Settings"), this);
    auto* rGrid = new QGridLayout(receiver);
    auto* pingGroup = new QGroupBox(QStringLiteral("Ping"), this);
    auto* pLayout = new QVBoxLayout(pingGroup);

    QFont bold = font();
    bold.setWeight(QFont::Bold);
    struct Row
    {
        QWidget* group;
        QGridLayout* grid;
        int row;
        const char* label;
        int bar;
        int text;
        const char* initial;
    } rows[] = {
        {transceiver, tGrid, 0, "Range", TransceiverId::RangeBar, TransceiverId::RangeText, "0m"},
        {transceiver, tGrid, 1, "Power", TransceiverId::PowerBar, TransceiverId::PowerText, "0 dB"},
        {transceiver, tGrid, 2, "Max Rate", TransceiverId::RateBar, TransceiverId::RateText, "0 p/s"},
        {transceiver, tGrid, 3, "Pulse Width", TransceiverId::PulseBar, TransceiverId::PulseText, "0 ms"},
        {receiver, rGrid, 0, "Gain", TransceiverId::GainBar, TransceiverId::GainText, "0"},
    };
    for (const Row& row : rows)
    {
        auto* bar = new QScrollBar(Qt::Horizontal, row.group);
        bar->setObjectName(QString::number(row.bar));
        // Scroll bar controls start with an empty range, until the description gives one.
        bar->setRange(0, 0);
        // Has to agree with the step OnScroll works out for the same bar.
        const int step = row.bar == TransceiverId::PulseBar ? PulseStep : 1;
        bar->setSingleStep(step);
        bar->setPageStep(step);
        bar->setMinimumWidth(260);
        auto* text = new QLabel(QString::fromLatin1(row.initial), row.group);
        text->setObjectName(QString::number(row.text));
        text->setFont(bold);
        text->setMinimumWidth(80);
        // Each setting takes two grid rows: the label at row * 2, then the bar and its value side
        // by side on the next.
        row.grid->addWidget(new QLabel(QString::fromLatin1(row.label), row.group), row.row * 2, 0);
        row.grid->addWidget(bar, row.row * 2 + 1, 0);
        row.grid->addWidget(text, row.row * 2 + 1, 1);
        const int id = row.bar;
        // actionTriggered comes when the slider position has changed but value() has not, so
        // OnScroll still finds the old value to step from. setValue does not emit it, so a
        // reported value never runs this handler and is not saved as if the user had chosen it.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, id, bar](int action)
                {
                    // An action without a case below stays EndScroll, for which ScrollTarget
                    // returns the bar's present value.
                    ScrollCode code = ScrollCode::EndScroll;
                    switch (action)
                    {
                    case QAbstractSlider::SliderSingleStepSub:
                        code = ScrollCode::LineUp;
                        break;
                    case QAbstractSlider::SliderSingleStepAdd:
                        code = ScrollCode::LineDown;
                        break;
                    case QAbstractSlider::SliderPageStepSub:
                        code = ScrollCode::PageUp;
                        break;
                    case QAbstractSlider::SliderPageStepAdd:
                        code = ScrollCode::PageDown;
                        break;
                    case QAbstractSlider::SliderToMinimum:
                        code = ScrollCode::Top;
                        break;
                    case QAbstractSlider::SliderToMaximum:
                        code = ScrollCode::Bottom;
                        break;
                    case QAbstractSlider::SliderMove:
                        code = ScrollCode::ThumbTrack;
                        break;
                    default:
                        break;
                    }
                    // The slider has already moved its own way; the system's rules decide where it stays.
                    bar->setSliderPosition(OnScroll(id, code, bar->sliderPosition()));
                });
    }

    m_ping = MakePingButton(TransceiverId::Ping, pingGroup);
    pLayout->addWidget(m_ping);
    // A click only refreshes the button's look; OnUpdate sends and stores the ping state.
    connect(m_ping, &QPushButton::clicked, this, [this] { ShowPingLook(*m_ping); });
    m_update = MakeUpdateButton(TransceiverId::Update, this);
    connect(m_update, &QPushButton::clicked, this, &CTransceiverPage::OnUpdate);

    outer->addWidget(transceiver, 0, 0, 3, 1);
    outer->addWidget(receiver, 0, 1);
    outer->addWidget(pingGroup, 1, 1);
    outer->addWidget(m_update, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    outer->setColumnStretch(0, 3);
    outer->setColumnStretch(1, 2);

    auto* hidden = new QPushButton(QStringLiteral("0K"), this);
    hidden->setObjectName(QString::number(TransceiverId::Hidden));
    hidden->setEnabled(false);
    hidden->hide();
}

QWidget* CTransceiverPage::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Null when the id belongs to no scroll bar, for instance to a label.
QScrollBar* CTransceiverPage::Bar(int id) const
{
    return findChild<QScrollBar*>(QString::number(id));
}

bool CTransceiverPage::PingChecked() const
{
    return m_ping->GetCheck() != 0;
}

void CTransceiverPage::EnableControls(bool on)
{
    for (int id : {TransceiverId::RangeBar, TransceiverId::PowerBar, TransceiverId::RateBar,
                   TransceiverId::PulseBar, TransceiverId::GainBar})
        Bar(id)->setEnabled(on);
    m_ping->setEnabled(on);
    m_update->setEnabled(on);
}

// Refreshes m_limits from the description, one limit at a time, so a partly filled description
// still updates what it has. Without a description nothing changes.
void CTransceiverPage::ReadLimits()
{
    if (!m_description)
        return;
    const CSonarDescription& d = *m_description;
    // A limit the description lacks, or one that is not a number, leaves the page's as it was.
    auto take = [](double& into, auto read)
    {
        double v = 0;
        if (read(&v) && std::isfinite(v))
            into = v;
    };
    take(m_limits.rangeMin, [&](double* v) { return d.GetRangeMin(v); });
    take(m_limits.rangeMax, [&](double* v) { return d.GetRangeMax(v); });
    take(m_limits.gainMin, [&](double* v) { return d.GetGainMin(v); });
    take(m_limits.gainMax, [&](double* v) { return d.GetGainMax(v); });
    take(m_limits.powerMin, [&](double* v) { return d.GetPowerMin(v); });
    take(m_limits.powerMax, [&](double* v) { return d.GetPowerMax(v); });
    // The description gives pulse lengths in seconds and the page keeps microseconds: 0.00015 s
    // becomes 150. The present limits are turned into seconds first, so that one the description
    // lacks comes back through the same conversion.
    double pulseMin = m_limits.pulseMinUs / 1000000.0, pulseMax = m_limits.pulseMaxUs / 1000000.0;
    take(pulseMin, [&](double* v) { return d.GetTxPulseLengthMin(v); });
    take(pulseMax, [&](double* v) { return d.GetTxPulseLengthMax(v); });
    m_limits.pulseMinUs = pulseMin * 1000000.0;
    m_limits.pulseMaxUs = pulseMax * 1000000.0;
    // Without both rate limits the description answers 1.0 for each.
    double rateMin = 1.0, rateMax = 1.0;
    d.GetPingRate(&rateMin, &rateMax);
    if (std::isfinite(rateMin))
        m_limits.rateMin = rateMin;
    if (std::isfinite(rateMax))
        m_limits.rateMax = rateMax;
    // Worked out after both power limits are read; ShowPower divides by it.
    m_limits.powerSpan = m_limits.powerMax - m_limits.powerMin;
}

// Gives the bars their ranges each time a description arrives, but shows the early values only the
// first time. The limits must be read before any range is set.
void CTransceiverPage::ApplyDescription()
{
    EnableControls(true);
    ReadLimits();
    const BarRange range = RangeBarEnds(m_limits.rangeMin, m_limits.rangeMax);
    Bar(TransceiverId::RangeBar)->setRange(range.lo, range.hi);
    // The power bar counts percent of the span between the power limits, so its range does not
    // depend on them.
    Bar(TransceiverId::PowerBar)->setRange(0, 100);
    // The small addition keeps a limit that is a hair under a whole number from being floored one
    // too low: 149.9999999 gives 150, not 149. The pulse limits need it most, having been
    // multiplied up from seconds.
    const BarRange gain = Ordered(WholeOf(m_limits.gainMin + 0.001), WholeOf(m_limits.gainMax + 0.001));
    Bar(TransceiverId::GainBar)->setRange(gain.lo, gain.hi);
    const BarRange pulse =
        Ordered(WholeOf(m_limits.pulseMinUs + 0.001), WholeOf(m_limits.pulseMaxUs + 0.001));
    Bar(TransceiverId::PulseBar)->setRange(pulse.lo, pulse.hi);
    // The bar starts at 0 even when the lowest rate is higher, because OnScroll takes place 0 to
    // mean rateMin.
    Bar(TransceiverId::RateBar)->setRange(0, std::max(0, WholeOf(m_limits.rateMax)));
    if (m_scaled)
        return;
    // Set before the Show calls below, which would otherwise put their values back into m_early.
    m_scaled = true;
    // On the empty bars these values could only land at place 0, and the power had no span to be
    // measured against; showing them again puts them where they belong.
    const Early early = std::exchange(m_early, {});
    if (early.range)
        ShowRange(*early.range);
    if (early.power)
        ShowPower(*early.power);
    if (early.pulseWidth)
        ShowPulseWidth(*early.pulseWidth);
    if (early.gain)
        ShowGain(*early.gain);
    if (early.maxPingRate)
        ShowMaxPingRate(*early.maxPingRate);
}

void CTransceiverPage::SetText(int textId, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(Control(textId)))
        label->setText(text);
}

void CTransceiverPage::SetBar(int barId, double position)
{
    // Never outside the bar's own range, whatever the controller reports.
    QScrollBar* bar = Bar(barId);
    bar->setValue(std::clamp(WholeOf(position), bar->minimum(), bar->maximum()));
}

int CTransceiverPage::OnScroll(int barId, ScrollCode code, int thumb)
{
    QScrollBar* bar = Bar(barId);
    if (!bar)
        return 0;
    const BarRange r{bar->minimum(), bar->maximum()};
    const int step = barId == TransceiverId::PulseBar ? PulseStep : 1;
    int p = ScrollTarget(code, bar->value(), r, step, thumb);
    TransceiverSettings kept = m_settings.Get();
    switch (barId)
    {
    case TransceiverId::RangeBar:
        p = std::clamp(p, 0, RangeStepCount - 1);
        m_range = RangeSteps[size_t(p)];
        SetText(TransceiverId::RangeText, QString::asprintf("%.0f m", double(m_range)));
        kept.range = m_range;
        break;
    case TransceiverId::PowerBar:
        m_power = p <= 0 ? 0.0 : double(p);
        SetText(TransceiverId::PowerText,
                p <= 0 ? QStringLiteral("OFF") : QString::asprintf("%.0f %%", m_power));
        kept.power = float(p);
        break;
    case TransceiverId::GainBar:
        m_gain = float(p);
        SetText(TransceiverId::GainText, QString::asprintf("%.0lf dB", double(m_gain)));
        kept.gain = m_gain;
        break;
    case TransceiverId::PulseBar:
        // A line step of ten can pass either end; the limits bring it back.
        if (p > m_limits.pulseMaxUs)
            p = TruncToInt(m_limits.pulseMaxUs);
        if (p < m_limits.pulseMinUs)
            p = TruncToInt(m_limits.pulseMinUs);
        m_pulseWidth = float(p * 0.000001);
        SetText(TransceiverId::PulseText, QString::asprintf("%.3lf ms", p * 0.001));
        kept.pulseWidth = m_pulseWidth;
        break;
    case TransceiverId::RateBar:
        m_maxPingRate = p == 0 ? float(m_limits.rateMin) : float(p);
        SetText(TransceiverId::RateText, QString::asprintf("%.0lf p/s", double(m_maxPingRate)));
        kept.maxPingRate = m_maxPingRate;
        break;
    default:
        return bar->value();
    }
    m_settings.Set(kept);
    p = std::clamp(p, r.lo, r.hi);
    bar->setValue(p);
    return p;
}

// The bar can only stand on a step, but the label and m_range keep the exact value. With
// neighbouring steps of 30 and 50, a reported 35 puts the bar at 30, shows "35 m", and is sent as
// 35 by OnUpdate. A value that is not finite is ignored.
int CTransceiverPage::ShowRange(float range)
{
    if (!std::isfinite(range))
        return 1;
    if (!m_scaled)
        m_early.range = range;
    const QScrollBar* bar = Bar(TransceiverId::RangeBar);
    SetBar(TransceiverId::RangeBar, RangeStepAtOrBelow(range, {bar->minimum(), bar->maximum()}));
    SetText(TransceiverId::RangeText, QString::asprintf("%.0f m", double(range)));
    m_range = range;
    return 1;
}

int CTransceiverPage::ShowPower(float power)
{
    if (!std::isfinite(power))
        return 1;
    if (!m_scaled)
        m_early.power = power;
    // Equal limits (or none) give no span to measure a percentage against: the power shows as off.
    const double span = m_limits.powerSpan;
    // Between limits of 180 and 220, a power of 200 is 20 / 40, so 50 percent. Rounding down means
    // that less than one full percent shows as OFF.
    const double percent =
        (span != 0.0 && std::isfinite(span)) ? std::floor((power - m_limits.powerMin) / span * 100.0) : 0.0;
    if (!(percent >= 1.0))
    {
        SetText(TransceiverId::PowerText, QStringLiteral("OFF"));
        m_power = 0;
        SetBar(TransceiverId::PowerBar, 0);
        return 1;
    }
    // A power above the upper limit shows as 100 percent.
    m_power = std::min(percent, 100.0);
    SetText(TransceiverId::PowerText, QString::asprintf("%.0f %%", m_power));
    SetBar(TransceiverId::PowerBar, m_power);
    return 1;
}

int CTransceiverPage::ShowPulseWidth(float seconds)
{
    if (!std::isfinite(seconds))
        return 1;
    if (!m_scaled)
        m_early.pulseWidth = seconds;
    SetText(TransceiverId::PulseText, QString::asprintf("%.3lf ms", double(seconds) * 1000000.0 * 0.001));
    // The value comes in seconds and the bar counts microseconds. SetBar drops any fraction, while
    // m_pulseWidth keeps the value as reported.
    SetBar(TransceiverId::PulseBar, double(seconds) * 1000000.0);
    m_pulseWidth = seconds;
    return 1;
}

int CTransceiverPage::ShowGain(float gain)
{
    if (!std::isfinite(gain))
        return 1;
    if (!m_scaled)
        m_early.gain = gain;
    SetText(TransceiverId::GainText, QString::asprintf("%.0lf dB", double(gain)));
    // The bar takes the whole part only; m_gain keeps the fraction, which OnUpdate cuts off when
    // it sends.
    SetBar(TransceiverId::GainBar, gain);
    m_gain = gain;
    return 1;
}

int CTransceiverPage::ShowMaxPingRate(float rate)
{
    if (!std::isfinite(rate))
        return 1;
    if (!m_scaled)
        m_early.maxPingRate = rate;
    SetText(TransceiverId::RateText, QString::asprintf("%.0lf p/s", double(rate)));
    // A rate below 1 goes to place 0, the one OnScroll treats as the lowest rate, while
    // m_maxPingRate keeps the reported value: 0.5 stays 0.5.
    SetBar(TransceiverId::RateBar, rate < 1.0f ? 0.0 : double(rate));
    m_maxPingRate = rate;
    return 1;
}

// Any nonzero state counts as on. The check state is set first because ShowPingLook reads it.
int CTransceiverPage::ShowPingEnable(int state)
{
    m_ping->SetCheck(state ? 1 : 0);
    ShowPingLook(*m_ping);
    return 1;
}

void CTransceiverPage::OnUpdate()
{
    const bool ping = PingChecked();
    if (m_session)
    {
        m_session->SetRange(m_device, m_range);
        m_session->RxGain(m_device, TruncToInt(m_gain));
        m_session->TxPower(m_device, float(m_power));
        m_session->PulseWidth(m_device, m_pulseWidth);
        m_session->MaxPingRate(m_device, m_maxPingRate);
        m_session->PingEnable(m_device, ping ? 1 : 0);
    }
    m_settings.Change([ping](TransceiverSettings& t) { t.pingEnable = ping ? 1 : 0; });
    if (m_session)
        m_session->QueryRemoteSettings(m_device);
}

void CTransceiverPage::keyPressEvent(QKeyEvent* e)
{
    if (!SwallowClosingKey(e))
        QWidget::keyPressEvent(e);
}
