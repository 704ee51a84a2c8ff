#pragma once
// The seed writers' shared piece: the path of one seed of one harness, its folder made.
#include <QString>

#include <functional>

using SeedPath = std::function<QString(const QString& Harness, const QString& Name)>;

// The readers of files from users, other programs and downloads.
void WriteReaderSeeds(const SeedPath& Seed);
