/*
 * Declares four progress widgets that keep QProgressBar's range, value and format handling but
 * paint themselves. ProgressBar holds a second, fractional value beside Qt's integer one: setValue
 * takes the target, and painting reads the moving val. QProgressBar::setValue is not virtual, so a
 * call through a QProgressBar pointer bypasses the version declared here. ProgressRing reuses that
 * value, its state and its colours and replaces the drawing. The two busy widgets derive straight
 * from QProgressBar and draw from positions or angles exposed as properties, so that animation
 * objects can write them.
 */
#pragma once

#include "kit/common/laidouttext.h"

#include <QColor>
#include <QProgressBar>

// The properties below expose pointers to these animation classes, and moc's generated code needs
// the complete types. The macro puts the includes into that generated code alone, so files that
// include this header get by with the forward declarations.
Q_MOC_INCLUDE(<QParallelAnimationGroup>)
Q_MOC_INCLUDE(<QPropertyAnimation>)
Q_MOC_INCLUDE(<QSequentialAnimationGroup>)

class QParallelAnimationGroup;
class QPropertyAnimation;
class QSequentialAnimationGroup;

namespace SableQt {

// A thin determinate bar whose drawn value (val) glides to each new value.
class ProgressBar : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(double val READ val WRITE setVal)
    Q_PROPERTY(bool useAni READ useAni WRITE setUseAni)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
    Q_PROPERTY(QColor lightBarColor READ lightBarColor WRITE setLightBarColor)
    Q_PROPERTY(QColor darkBarColor READ darkBarColor WRITE setDarkBarColor)
    Q_PROPERTY(QPropertyAnimation *ani READ ani)

public:
    // m_useAni and m_ani have no default initialiser, so the constructor has to set both before
    // anything reads them.
    explicit ProgressBar(QWidget *parent = nullptr, bool useAni = true);

    // A double, so it can stand between two whole steps: on the way from 10 to 20 it passes
    // through values such as 13.5. progressValueText() and fraction() are based on it, not on
    // value().
    double val() const { return m_val; }
    bool useAni() const { return m_useAni; }
    bool isPaused() const { return m_paused; }
    bool isError() const { return m_error; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }
    QColor lightBarColor() const;
    QColor darkBarColor() const;
    QPropertyAnimation *ani() const { return m_ani; }
    // The colour the bar is drawn in now: paused, error, custom or the theme colour.
    QColor barColor() const;
    // The format text with %m, %v and %p filled from val; empty for an empty range.
    QString progressValueText() const;

public Q_SLOTS:
    // Qt's bar repaints at once when its value changes enough; this one draws from `val` and
    // repaints with the next frame, as every other widget does.
    void setValue(int value);
    // Write accessor of the val property, through which a QPropertyAnimation can drive it. Such an
    // animation looks the property up by its name string at run time, so a rename is not caught by
    // the compiler.
    void setVal(double value);
    void setUseAni(bool useAni);
    void setLightBackgroundColor(QColor color);
    void setDarkBackgroundColor(QColor color);
    void setCustomBackgroundColor(QColor light, QColor dark);
    void setLightBarColor(QColor color);
    void setDarkBarColor(QColor color);
    void setCustomBarColor(QColor light, QColor dark);
    // Paused and error are stored as two flags rather than one state, so a reader has to look at
    // both; barColor() turns the pair into a single colour.
    void pause();
    void resume();
    void error();
    void setPaused(bool paused);
    void setError(bool isError);
    void onValueChanged(int value);

protected:
    // Replaces the bar Qt's style would draw. fraction() below gives the filled share: with a
    // range of 0 to 200 and val at 50 it is 0.25. Its -1 is a marker, not a length, and has to be
    // told apart from 0 before any scaling.
    void paintEvent(QPaintEvent *event) override;
    QColor backgroundColor() const;
    // The filled fraction of val, 0..1; -1 for an empty range.
    double fraction() const;

private:
    double m_val = 0;
    bool m_useAni;
    bool m_paused = false;
    bool m_error = false;
    // Alpha 155 of 255, about 61 percent, lets the surface behind the track show through.
    QColor m_lightBackground = QColor(0, 0, 0, 155);
    QColor m_darkBackground = QColor(255, 255, 255, 155);
    // Both start as invalid colours, which keeps "no custom colour" distinct from real ones such
    // as black or full transparency. Test them with isValid(), not by comparing components.
    QColor m_lightBar;
    QColor m_darkBar;
    QPropertyAnimation *m_ani;
};

// Besides its constructor this adds a stroke width, a cached text layout and its own painting. The
// val glide, the flags and the colours are inherited, so a change to ProgressBar's value or state
// handling reaches the ring too.
class ProgressRing : public ProgressBar
{
    Q_OBJECT
    Q_PROPERTY(int strokeWidth READ strokeWidth WRITE setStrokeWidth)

public:
    explicit ProgressRing(QWidget *parent = nullptr, bool useAni = true);
    int strokeWidth() const { return m_strokeWidth; }

public Q_SLOTS:
    void setStrokeWidth(int width);

protected:
    // Virtual dispatch brings repaints requested by ProgressBar code here, so the base needs no
    // knowledge of the ring.
    void paintEvent(QPaintEvent *event) override;

private:
    int m_strokeWidth = 6;
    // The value text, laid out again only when it or the font changes.
    LaidOutText m_valueLine;
};

// A busy bar: two segments sliding from the left edge past the right one.
class IndeterminateProgressBar : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(double shortPos READ shortPos WRITE setShortPos)
    Q_PROPERTY(double longPos READ longPos WRITE setLongPos)
    Q_PROPERTY(QColor lightBarColor READ lightBarColor WRITE setLightBarColor)
    Q_PROPERTY(QColor darkBarColor READ darkBarColor WRITE setDarkBarColor)
    Q_PROPERTY(QPropertyAnimation *shortBarAni READ shortBarAni)
    Q_PROPERTY(QPropertyAnimation *longBarAni READ longBarAni)
    Q_PROPERTY(QSequentialAnimationGroup *longBarAniGroup READ longBarAniGroup)
    Q_PROPERTY(QParallelAnimationGroup *aniGroup READ aniGroup)

public:
    // The four animation pointers have no default initialiser, so they have to be assigned even
    // when start is false; the accessors below return them unchecked.
    explicit IndeterminateProgressBar(QWidget *parent = nullptr, bool start = true);

    double shortPos() const { return m_shortPos; }
    double longPos() const { return m_longPos; }
    QColor lightBarColor() const;
    QColor darkBarColor() const;
    bool isError() const { return m_error; }
    bool isPausedByHiding() const { return m_pausedByHiding; }
    QColor barColor() const;
    QPropertyAnimation *shortBarAni() const { return m_shortAni; }
    QPropertyAnimation *longBarAni() const { return m_longAni; }
    QSequentialAnimationGroup *longBarAniGroup() const { return m_longGroup; }
    QParallelAnimationGroup *aniGroup() const { return m_group; }

public Q_SLOTS:
    void setShortPos(double p);
    void setLongPos(double p);
    void setLightBarColor(QColor color);
    void setDarkBarColor(QColor color);
    void setCustomBarColor(QColor light, QColor dark);
    void start();
    void stop();
    void pause();
    void resume();
    void error();
    void setPaused(bool paused);
    void setError(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Showing and hiding matter because a Qt animation keeps running, and keeps costing time,
    // while its target is hidden. m_pausedByHiding lets such a pause be told from one a caller
    // asked for.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startGroup();

    // Each segment has its own position property, so the two can differ in speed and timing.
    double m_shortPos = 0;
    double m_longPos = 0;
    QColor m_lightBar;
    QColor m_darkBar;
    bool m_error = false;
    bool m_pausedByHiding = false;
    QPropertyAnimation *m_shortAni;
    QPropertyAnimation *m_longAni;
    QSequentialAnimationGroup *m_longGroup;
    QParallelAnimationGroup *m_group;
};

// A busy ring whose arc turns and breathes.
class IndeterminateProgressRing : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
    Q_PROPERTY(QColor lightBarColor READ lightBarColor WRITE setLightBarColor)
    Q_PROPERTY(QColor darkBarColor READ darkBarColor WRITE setDarkBarColor)
    Q_PROPERTY(int strokeWidth READ strokeWidth WRITE setStrokeWidth)
    Q_PROPERTY(int startAngle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(int spanAngle READ spanAngle WRITE setSpanAngle)
    Q_PROPERTY(QPropertyAnimation *startAngleAni1 READ startAngleAni1)
    Q_PROPERTY(QPropertyAnimation *startAngleAni2 READ startAngleAni2)
    Q_PROPERTY(QPropertyAnimation *spanAngleAni1 READ spanAngleAni1)
    Q_PROPERTY(QPropertyAnimation *spanAngleAni2 READ spanAngleAni2)
    Q_PROPERTY(QSequentialAnimationGroup *startAngleAniGroup READ startAngleAniGroup)
    Q_PROPERTY(QSequentialAnimationGroup *spanAngleAniGroup READ spanAngleAniGroup)
    Q_PROPERTY(QParallelAnimationGroup *aniGroup READ aniGroup)

public:
    // Offers start() and stop() but, unlike the busy bar, no pause or error state. The seven
    // animation pointers have to be assigned whatever start says.
    explicit IndeterminateProgressRing(QWidget *parent = nullptr, bool start = true);

    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }
    QColor lightBarColor() const;
    QColor darkBarColor() const;
    int strokeWidth() const { return m_strokeWidth; }
    int startAngle() const { return m_startAngle; }
    int spanAngle() const { return m_spanAngle; }
    bool isPausedByHiding() const { return m_pausedByHiding; }
    QPropertyAnimation *startAngleAni1() const { return m_startAni1; }
    QPropertyAnimation *startAngleAni2() const { return m_startAni2; }
    QPropertyAnimation *spanAngleAni1() const { return m_spanAni1; }
    QPropertyAnimation *spanAngleAni2() const { return m_spanAni2; }
    QSequentialAnimationGroup *startAngleAniGroup() const { return m_startGroup; }
    QSequentialAnimationGroup *spanAngleAniGroup() const { return m_spanGroup; }
    QParallelAnimationGroup *aniGroup() const { return m_group; }

public Q_SLOTS:
    void setLightBackgroundColor(QColor color);
    void setDarkBackgroundColor(QColor color);
    void setCustomBackgroundColor(QColor light, QColor dark);
    void setLightBarColor(QColor color);
    void setDarkBarColor(QColor color);
    void setCustomBarColor(QColor light, QColor dark);
    void setStrokeWidth(int width);
    void setStartAngle(int angle);
    void setSpanAngle(int angle);
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Alpha 0 in both, so no track is visible until a caller sets a colour. These are still valid
    // colours, unlike the unset bar colours below.
    QColor m_lightBackground = QColor(0, 0, 0, 0);
    QColor m_darkBackground = QColor(255, 255, 255, 0);
    QColor m_lightBar;
    QColor m_darkBar;
    int m_strokeWidth = 6;
    int m_startAngle = -180;
    // A span of 0 is an arc without length, so the ring grows out of nothing.
    int m_spanAngle = 0;
    bool m_pausedByHiding = false;
    // A sequential group plays its animations one after another, so the two for one angle do not
    // write it at the same time. A parallel group lasts as long as its longest member, so a
    // shorter sequence inside it stands still until the other ends.
    QPropertyAnimation *m_startAni1;
    QPropertyAnimation *m_startAni2;
    QPropertyAnimation *m_spanAni1;
    QPropertyAnimation *m_spanAni2;
    QSequentialAnimationGroup *m_startGroup;
    QSequentialAnimationGroup *m_spanGroup;
    QParallelAnimationGroup *m_group;
};

} // namespace SableQt
