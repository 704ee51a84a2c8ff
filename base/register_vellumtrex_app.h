#pragma once
// RegisterVellumtrexApp: the suite's per-user list of its installed applications, one key per
// application id below HKEY_CURRENT_USER "\Software\Vellumtrex\Center\" with the text values
// Appname, Location, Mutex and Param.
#include <QString>
#include <QStringList>

namespace vx::base {

class TStringList;

enum TRegisteredInfoType { itAppname, itLocation, itMutex, itParam, itQuitCommand, itReceiveradress };

class TVellumtrexRegisterer {
public:
    // Reads the list. An entry without Appname, Mutex or Location is skipped; a missing Param is
    // kept as the placeholder "###".
    TVellumtrexRegisterer();

    // Writes (or overwrites) one entry; False when its key cannot be opened or created. A value
    // that cannot be written raises ERegistryException.
    static bool RegisterVellumtrexApplication(const QString& AppId, const QString& Location,
                                              const QString& Mutex, const QString& Param);

    // Append the entries to the caller's list (not cleared first).
    void GetRegisteredApplications(TStringList& list) const;
    void GetRegisteredLocations(TStringList& list) const;
    void GetRegisteredMutexes(TStringList& list) const;
    void GetRegisteredParams(TStringList& list) const;

    // The entry of Target at the index where Source's list holds SearchText (letter case
    // ignored); empty when nothing matches, for kinds without a list and for the "###" placeholder.
    QString GetInfoForApplication(const QString& SearchText, TRegisteredInfoType Source,
                                  TRegisteredInfoType Target) const;

    static const QString CenterKey;     // "\Software\Vellumtrex\Center\"
    static const QString NoParam;       // "###"

private:
    const QStringList* ListOf(TRegisteredInfoType kind) const;

    QStringList fApplications, fLocations, fMutexes, fParams;
};

}  // namespace vx::base
