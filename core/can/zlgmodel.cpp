/*
 * Serves fixed tables of device models and bit rates. Each list is a local static, built on the
 * first call and shared by reference afterwards.
 */
#include "core/can/zlgmodel.h"

namespace vtl {

const QList<ZlgModel> &zlgModels()
{
    // Values are matched to the fields of ZlgModel by position, so a change of field order there
    // must be followed in every row.
    static const QList<ZlgModel> models = {
        {"USBCAN-I", 3, 1, 0, 0},
        {"USBCAN-I+", 3, 1, 0, 0},
        {"USBCAN-I-mini", 3, 1, 0, 0},
        {"USBCAN-II", 4, 2, 0, 0},
        {"USBCAN-II+", 4, 2, 0, 0},
        {"USBCAN-E-mini", 20, 1, 1, 0},
        {"USBCAN-E-U", 20, 1, 1, 0},
        {"USBCAN-2E-U", 21, 2, 1, 0},
        {"USBCAN-4E-U", 31, 4, 1, 0},
        {"USBCAN-8E-U", 34, 8, 1, 0},
        {"USBCANFD-100U-mini", 43, 0, 2, 0},
        {"USBCANFD-100U", 42, 1, 2, 1},
        {"USBCANFD-200U", 41, 2, 2, 1},
        {"USBCANFD-400U", 76, 4, 2, 1},
        {"USBCANFD-800U", 59, 8, 2, 1},
    };
    return models;
}

const ZlgModel *findZlgModel(const QString &name)
{
    // The name must match exactly, case and suffix included: "USBCAN-I" does not find "USBCAN-I+".
    const QByteArray latin1 = name.toLatin1();
    for (const ZlgModel &model : zlgModels()) {
        if (latin1 == model.name)
            return &model;
    }
    return nullptr;
}

const QList<quint32> &zlgRateBitrates()
{
    static const QList<quint32> rates = {1000000, 800000, 500000, 250000, 125000,
                                         100000, 50000, 20000, 10000};
    return rates;
}

const QList<quint32> &zlgFdBitrates()
{
    static const QList<quint32> rates = {1000000, 800000, 500000, 250000, 125000, 100000, 50000};
    return rates;
}

const QList<quint32> &zlgFdDataBitrates()
{
    static const QList<quint32> rates = {5000000, 4000000, 2000000, 1000000, 800000,
                                         500000, 250000, 125000, 100000};
    return rates;
}

} // namespace vtl
