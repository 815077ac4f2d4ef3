#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

namespace quorza {

// A row of exclusive segments, one selected, as the settings' unit pickers.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget *parent = nullptr);

    void setSegments(const QStringList &titles);
    int numberOfSegments() const { return static_cast<int>(group_.buttons().size()); }
    // -1 when none.
    int selectedSegmentIndex() const { return group_.checkedId(); }
    // Without valueChanged; an index out of range selects nothing.
    void setSelectedSegmentIndex(int index);
    // The segment's title.
    QString titleForSegment(int index) const;

signals:
    // The user picked a segment.
    void valueChanged(int index);

private:
    QButtonGroup group_;
};

} // namespace quorza
