#pragma once

#include <QWidget>

class QBoxLayout;

namespace SableQt {
class SegmentedWidget;
}

namespace vtl {

class BitMapView;
class FrameBytesView;

// A frame as the byte strip or as the bit table, with a two-item selector. Owners feed
// frames into the byte strip; the bit table follows its selection.
class FrameDiagram : public QWidget
{
    Q_OBJECT

public:
    // With a header layout the selector sits there instead of above the views.
    explicit FrameDiagram(QWidget *parent = nullptr, QBoxLayout *headerLayout = nullptr);
    ~FrameDiagram() override;

    FrameBytesView *bytesView() const { return m_bytesView; }
    BitMapView *bitsView() const { return m_bitView; }
    SableQt::SegmentedWidget *modeSelector() const { return m_selector; }
    void refreshBits();

private:
    FrameBytesView *m_bytesView;
    BitMapView *m_bitView;
    SableQt::SegmentedWidget *m_selector;
    qint64 m_lastBitStart = 0;
    qint64 m_lastBitLength = 0;
};

} // namespace vtl
