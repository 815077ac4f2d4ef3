/*
 * Fits a long title and description into a result row and checks what its labels show at two
 * widths. At 260 pixels both texts must be cut to the width of their label and keep the
 * highlighted match; at 2000 pixels both must appear in full.
 */
#include "Search View/SearchResultCell.h"
#include "Search View/SearchResult.h"
#include "SearchTestSupport.h"
#include "ui_SearchResultCell.h"

#include <QLabel>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace quorza {
namespace {

// The labels hold HTML, so the markup is removed before the text is measured or compared.
QString plainText(const QLabel &label) {
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// A row narrower than its texts cuts them with an ellipsis and keeps the match highlighted; a wide
// row shows them whole.
TEST(SearchResultCellTest, TextsWiderThanTheRowEndInAnEllipsis) {
    testApplication();
    SearchResult result;
    result.object = qz::Placemark{};
    result.title = QStringLiteral("Dallas/Fort Worth International Airport Terminal Link Station (DFW)");
    result.description = QStringLiteral("Dallas-Fort Worth, Texas, United States of America, North America");
    result.searchStrings = {QStringLiteral("Dallas")};

    SearchResultCell cell;
    cell.resize(260, SearchResultCell::ROW_HEIGHT);
    cell.setResult(result);
    for (const QLabel *label : {cell.ui().titleLabel, cell.ui().subtitleLabel}) {
        const QString shown = plainText(*label);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Dallas"))) << shown.toStdString();
        // The font's own metrics prove that the shortened text, ellipsis included, fits inside the
        // label.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_TRUE(label->text().contains(QStringLiteral("background-color")));
    }

    cell.resize(2000, SearchResultCell::ROW_HEIGHT);
    // Setting the result again means this check doesn't rely on a resize alone to refit the texts.
    cell.setResult(result);
    EXPECT_EQ(plainText(*cell.ui().titleLabel), result.title);
    EXPECT_EQ(plainText(*cell.ui().subtitleLabel), result.description);
}

} // namespace
} // namespace quorza
