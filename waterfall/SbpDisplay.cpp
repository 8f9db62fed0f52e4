/*
 * Supplies the menu entries and picture parameters that make the common waterfall window the
 * sub-bottom one, and hands each incoming line to AddLine. That path carries no ping, so the rows
 * it makes have none.
 */
#include "waterfall/SbpDisplay.h"

CWaterfallDisplay::Layout CSbpDisplay::SbpLayout()
{
    // After the palettes the values follow Layout's field order: draw interval 5, then orientation
    // 3, for which PictureAt refuses every place.
    return Layout{SbpMenuResource,
                  IdSbpProperties,
                  "Brightness && Contrast",
                  {{IdSbpGreyscale, "Greyscale", CWaterfallImage::Greyscale},
                   {IdSbpInverseGrey, "Inverse Grey", CWaterfallImage::InverseGrey},
                   {IdSbpRed, "Red", CWaterfallImage::Red},
                   {IdSbpGreen, "Green", CWaterfallImage::Green},
                   {IdSbpBlue, "Blue", CWaterfallImage::Blue},
                   {IdSbpRust, "Rust", CWaterfallImage::Rust},
                   {IdSbpMoss, "Moss", CWaterfallImage::Moss},
                   {IdSbpSoil, "Soil", CWaterfallImage::Soil}},
                  false,
                  30000,
                  50,
                  5,
                  3,
                  QSize(225, 200),
                  false};
}

CSbpDisplay::CSbpDisplay(TSettingsSection<WaterfallSettings>& settings, QWidget* parent)
    : CWaterfallDisplay(SbpIndex, settings, SbpLayout(), parent)
{
}

void CSbpDisplay::OnSubBottom(const SubBottomLine& line)
{
    AddLine(line.samples, line.count);
}
