/*
 * Shows the map's data sources and their licences as a styled page of rich text. The constructor
 * sets up the look, then passes the list from sources through html once, so the page does not
 * change afterwards. Both of those are static and can be used without a widget.
 */
#include "Menu View/AttributionViewController.h"

#include "Controls/ScreenColors.h"

namespace quorza {

AttributionViewController::AttributionViewController(QWidget *parent) : QTextBrowser(parent) {
    // Without this the browser would try to load a clicked address as its own next document
    // instead of handing it to the desktop.
    setOpenExternalLinks(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: white; font-size: 14px; }") +
                  QString::fromLatin1(DARK_SCROLL_BAR_STYLE));
    document()->setDocumentMargin(20);
    setHtml(html(sources()));
}

// The order here is the order on the page. The texts are translated at each call, so they follow
// the translator installed at that moment, and an open page keeps the language it was built with.
std::vector<AttributionViewController::Source> AttributionViewController::sources() {
    return {
        {tr("NASA Blue Marble"), tr("Satellite imagery"), tr("Public domain (NASA Earth Observatory)"),
         QStringLiteral("https://visibleearth.nasa.gov/collection/1484/blue-marble")},
        {tr("ETOPO5"), tr("Elevation of land and sea floor"), tr("Public domain (NOAA)"),
         QStringLiteral("https://www.ngdc.noaa.gov/mgg/global/etopo5.HTML")},
        {tr("OpenStreetMap coastlines"), tr("Sharp shores of the seas"),
         tr("ODbL 1.0, © OpenStreetMap contributors"),
         QStringLiteral("https://www.openstreetmap.org/copyright")},
        {tr("OurAirports"), tr("Airports"), tr("Public domain"),
         QStringLiteral("https://ourairports.com/data/")},
        {tr("Airport runways"), tr("Airport plans"), tr("ODbL 1.0"),
         QStringLiteral("https://opendatacommons.org/licenses/odbl/1-0/")},
        {tr("Natural Earth"), tr("Country borders"), tr("Public domain"),
         QStringLiteral("https://www.naturalearthdata.com/")},
        {tr("US Census Bureau"), tr("US state borders"), tr("Public domain"),
         QStringLiteral("https://www.census.gov/geographies/mapping-files.html")},
        {tr("GeoNames"), tr("Places for search"), tr("CC BY 4.0"),
         QStringLiteral("https://www.geonames.org/")},
        {tr("FlightGear AI aircraft"), tr("3D aircraft models"), tr("GPL 2.0 or later"),
         QStringLiteral("https://www.flightgear.org/")},
        {tr("Tycho-2 star catalogue"), tr("Stars of the sky"),
         tr("ESA Hipparcos mission; sky images Apache 2.0"),
         QStringLiteral("https://www.cosmos.esa.int/web/hipparcos/tycho-2")},
        {tr("Inter"), tr("Label font"), tr("SIL Open Font License 1.1"),
         QStringLiteral("https://rsms.me/inter/")},
    };
}

// Texts are escaped before they enter the markup, so an ampersand or angle bracket in a name
// appears as itself. An empty list leaves just the opening paragraph.
QString AttributionViewController::html(const std::vector<Source> &sources) {
    QString html = QStringLiteral("<p style='color: rgb(174, 174, 178)'>%1</p>")
                       .arg(tr("Quorza 3D draws its map from these sources:").toHtmlEscaped());
    for (const Source &source : sources)
        html += QStringLiteral("<p><a style='color: rgb(176, 35, 236); font-weight: 600' href='%1'>%2</a><br>"
                               "%3<br><span style='color: rgb(174, 174, 178)'>%4</span></p>")
                    .arg(source.url.toHtmlEscaped(), source.name.toHtmlEscaped(), source.use.toHtmlEscaped(),
                         source.licence.toHtmlEscaped());
    return html;
}

} // namespace quorza
