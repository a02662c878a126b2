#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace SableQt {

// The item model a model-based combo box follows. Its row, data and reset signals and its
// destruction reach the box until the model is replaced or the box goes; a model the box
// made for itself is deleted when replaced. As a member it cuts its connections before the
// box's children (a default model among them) are destroyed, so their last signals never
// reach a half-gone box.
class ComboModelLink
{
public:
    ComboModelLink() = default;
    ComboModelLink(const ComboModelLink &) = delete;
    ComboModelLink &operator=(const ComboModelLink &) = delete;
    ~ComboModelLink() { cut(); }

    QAbstractItemModel *model() const { return m_model; }

    // Box has the handlers onRowsInserted, onRowsRemoved, onDataChanged, onModelReset and
    // onModelDestroyed (they may be private when the box befriends this class).
    template <class Box>
    void follow(Box *box, QAbstractItemModel *model)
    {
        cut();
        if (m_model && m_model->parent() == box)
            m_model->deleteLater();
        m_model = model;
        if (!model)
            return;
        m_connections << QObject::connect(model, &QAbstractItemModel::rowsInserted, box, &Box::onRowsInserted)
                      << QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, &Box::onRowsRemoved)
                      << QObject::connect(model, &QAbstractItemModel::dataChanged, box, &Box::onDataChanged)
                      << QObject::connect(model, &QAbstractItemModel::modelReset, box, &Box::onModelReset)
                      << QObject::connect(model, &QObject::destroyed, box, &Box::onModelDestroyed);
    }

    // Forgets the connections (the model is going or being replaced).
    void cut()
    {
        for (const QMetaObject::Connection &c : std::as_const(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
    }

private:
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace SableQt
