#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTableWidget;

namespace SableQt {
class BodyLabel;
} // namespace SableQt

namespace vtl {

// Tries an expression in the designer: one sample value per referenced data point, typed
// by the user, and the result of the expression on them. Changes nothing in the project.
class ExpressionTrial : public QWidget
{
public:
    explicit ExpressionTrial(QWidget *parent = nullptr);
    ~ExpressionTrial() override;

    // The logic gives the default samples (a parameter's initial value, else 0). Samples
    // typed for names the expression still references are kept.
    void setExpression(const QString &expression, const QJsonObject &logic);

    QTableWidget *inputs() const { return m_inputs; }
    SableQt::BodyLabel *result() const { return m_result; }

private:
    void evaluate();
    void fitTableHeight();

    QString m_expression;
    QStringList m_names;
    QTableWidget *m_inputs = nullptr;
    SableQt::BodyLabel *m_result = nullptr;
};

} // namespace vtl
