#pragma once

#include "Controls/ParticleView.h"

#include <QPointer>
#include <QWidget>

namespace quorza {

// What the detail panel shows: one content at a time, for the selected object.
class DetailViewController : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The overlay a panel lays over the whole window while it shows; none at creation.
    ParticleView *particleView() const { return particleView_; }

protected:
    // The titles of the values every panel shows, in the user's language.
    template <typename Ui>
    static void setValueTitles(Ui &ui) {
        ui.speedTitleLabel->setText(tr("Speed"));
        ui.altitudeTitleLabel->setText(tr("Altitude"));
        ui.headingTitleLabel->setText(tr("Heading"));
        //: Flight number label
        ui.flightNoTitleLabel->setText(tr("Flight no."));
        //: Registration label
        ui.regTitleLabel->setText(tr("Reg."));
        ui.airlineTitleLabel->setText(tr("Airline"));
    }

    QPointer<ParticleView> particleView_;
};

} // namespace quorza
