/*
 * Declares a page indicator that keeps its state in members, reads it through inline getters and
 * changes it through public slots. The same state is exposed as Qt properties, so animations and
 * generic code can reach it by name. The dots and arrows are held as pointers to types that are
 * only forward declared here, so users of the header meet them as QToolButton pointers. The two
 * subclasses at the end add nothing but a constructor.
 */
#pragma once

#include <QList>
#include <QToolButton>
#include <QWidget>

class QBoxLayout;
class QPropertyAnimation;

namespace SableQt {

// When a pager's arrow button may show.
enum class PipsScrollButtonDisplayMode { Always = 0, OnHover = 1, Never = 2 };

// "Always", "OnHover", "Never"; any other value reads "Never".
QString pipsScrollButtonDisplayModeName(PipsScrollButtonDisplayMode mode);

class PipsDotButton;
class PipsScrollButton;

// A compact page indicator: one dot per page, of which a window of at most visibleNumber
// shows and slides to keep the current page in view, between optional arrow buttons.
class PipsPager : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(int visibleNumber READ visibleNumber WRITE setVisibleNumber NOTIFY visibleNumberChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double pipScrollOffset READ pipScrollOffset WRITE setPipScrollOffset)
    Q_PROPERTY(SableQt::PipsScrollButtonDisplayMode previousButtonDisplayMode READ previousButtonDisplayMode
                   WRITE setPreviousButtonDisplayMode)
    Q_PROPERTY(SableQt::PipsScrollButtonDisplayMode nextButtonDisplayMode READ nextButtonDisplayMode
                   WRITE setNextButtonDisplayMode)
    Q_PROPERTY(bool isHover READ isHover)
    Q_PROPERTY(QWidget *pipContainer READ pipContainer)
    Q_PROPERTY(QPropertyAnimation *scrollAnimation READ scrollAnimation)

public:
    Q_INVOKABLE explicit PipsPager(QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    int pageNumber() const { return m_pageNumber; }
    int visibleNumber() const { return m_visibleNumber; }
    int currentIndex() const { return m_currentIndex; }
    double pipScrollOffset() const { return m_pipScrollOffset; }
    PipsScrollButtonDisplayMode previousButtonDisplayMode() const { return m_previousMode; }
    PipsScrollButtonDisplayMode nextButtonDisplayMode() const { return m_nextMode; }
    bool isHover() const { return m_hover; }
    QWidget *pipContainer() const { return m_container; }
    QPropertyAnimation *scrollAnimation() const { return m_scrollAnimation; }
    // Not inline like the getters above: converting a PipsScrollButton pointer to a QToolButton
    // pointer needs the complete type, which this header lacks.
    QToolButton *previousButton() const;
    QToolButton *nextButton() const;
    // Returned by value, because a list of PipsDotButton pointers is a different type from a list
    // of QToolButton pointers; changing the result leaves m_dots alone.
    QList<QToolButton *> dots() const;

    // The first dot of the window that keeps the index in view.
    int windowStart(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void pageNumberChanged(int pageNumber);
    void visibleNumberChanged(int visibleNumber);
    void currentIndexChanged(int index);
    // Carries the orientation as an int, unlike the property's Qt::Orientation, so a receiver has
    // to cast it back.
    void orientationChanged(int orientation);

public Q_SLOTS:
    void setPageNumber(int pageNumber);
    void setVisibleNumber(int visibleNumber);
    void setCurrentIndex(int index);
    // The WRITE function of a property that has no NOTIFY signal: a QPropertyAnimation can drive
    // the offset by name, but listeners are not told of changes.
    void setPipScrollOffset(double offset);
    void setOrientation(Qt::Orientation orientation);
    // The type is spelled with its namespace because moc records the text as written, and that
    // text has to match the registered metatype name.
    void setPreviousButtonDisplayMode(SableQt::PipsScrollButtonDisplayMode mode);
    void setNextButtonDisplayMode(SableQt::PipsScrollButtonDisplayMode mode);
    void scrollNext();
    void scrollPrevious();

protected:
    PipsPager(Qt::Orientation orientation, QWidget *parent);

    // The QEnterEvent parameter matches the Qt 6 virtual; Qt 5 declares it with QEvent, and
    // override would then fail to compile.
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyOrientation();
    void applyLengthLimits();
    void applyContainerLength();
    void placeDots();
    void applyDotVisibility();
    void applyCheckedStates();
    void applyArrowVisibility();
    void rebuildDots();

    Qt::Orientation m_orientation = Qt::Horizontal;
    int m_pageNumber = 0;
    int m_visibleNumber = 5;
    // With no pages there is no valid index, so the pager starts at -1 and not at 0.
    int m_currentIndex = -1;
    double m_pipScrollOffset = 0;
    PipsScrollButtonDisplayMode m_previousMode = PipsScrollButtonDisplayMode::Never;
    PipsScrollButtonDisplayMode m_nextMode = PipsScrollButtonDisplayMode::Never;
    bool m_hover = false;
    bool m_lengthFixed = false;
    QBoxLayout *m_layout = nullptr;
    QWidget *m_container = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    PipsScrollButton *m_previousButton = nullptr;
    PipsScrollButton *m_nextButton = nullptr;
    QList<PipsDotButton *> m_dots;
};

// Takes just a parent. The orientation is not locked by the type, since setOrientation is
// inherited as a public slot.
class HorizontalPipsPager : public PipsPager
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit HorizontalPipsPager(QWidget *parent = nullptr);
};

class VerticalPipsPager : public PipsPager
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit VerticalPipsPager(QWidget *parent = nullptr);
};

} // namespace SableQt

// Has to stand at global scope, after the enum is complete, so that the mode can travel in a
// QVariant.
Q_DECLARE_METATYPE(SableQt::PipsScrollButtonDisplayMode)
