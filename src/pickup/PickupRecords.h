#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <span>

// The shipment being prepared (dsMemAwbTerti). A numeric field without a value is empty, which is not 0.
struct AwbTertiRecord
{
    QString tipServiciu;
    std::optional<int> nrColete;
    std::optional<int> nrPlicuri;
    std::optional<double> greutate;
    std::optional<double> valoareDeclarata;
    QString cinePlateste;
    QString obs;
    QString continut;
    std::optional<int> lungime;
    std::optional<int> inaltime;
    std::optional<int> latime;
    QString numeExp;
    QString persoanaContactExp;
    QString telefonExp;
    QString emailExp;
    QString judetExp;
    QString localitateExp;
    QString stradaExp;
    QString nrStradaExp;
    QString blocExp;
    QString scaraExp;
    QString etajExp;
    QString apartamentExp;
    QString codPostalExp;
    QString numeDest;
    QString persoanaContactDest;
    QString telefonDest;
    QString emailDest;
    QString judetDest;
    QString localitateDest;
    QString stradaDest;
    QString nrStradaDest;
    QString blocDest;
    QString scaraDest;
    QString etajDest;
    QString apartamentDest;
    QString codPostalDest;
};

// The pickup order being prepared (dsMemOrder). Only the time of day of the two interval ends is used.
struct OrderRecord
{
    QString tipServiciu;
    QDate pickup_date;
    QDateTime pickupHourStart;
    QDateTime pickupHourEnd;
    QString obs;
};

template <typename Record>
struct TextField
{
    const char* name;
    QString Record::*member;
    int size;
};

template <typename Record>
struct IntField
{
    const char* name;
    std::optional<int> Record::*member;
};

template <typename Record>
struct DoubleField
{
    const char* name;
    std::optional<double> Record::*member;
};

std::span<const TextField<AwbTertiRecord>> awbTertiTextFields();
std::span<const IntField<AwbTertiRecord>> awbTertiIntFields();
std::span<const DoubleField<AwbTertiRecord>> awbTertiDoubleFields();
std::span<const TextField<OrderRecord>> orderTextFields();

// The longest text a field holds; 0 for a member that is not a text field of the record.
int textFieldSize(QString AwbTertiRecord::*member);
int textFieldSize(QString OrderRecord::*member);

// Stores a value into a text field, cut to the field's size as the editors would.
void setTextField(AwbTertiRecord& record, QString AwbTertiRecord::*member, const QString& value);
void setTextField(OrderRecord& record, QString OrderRecord::*member, const QString& value);
