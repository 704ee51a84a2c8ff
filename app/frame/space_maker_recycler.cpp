#include "app/frame/space_maker_recycler.h"

#include <QFile>

#include "cleaning/log_row.h"
#include "cleaning/recycle_bin.h"
#include "filetools/rec_bin_reader.h"
#include "platform/trash.h"
#include "platform/volumes.h"
#include "wipe/include/Rirozere.h"

namespace vx::app {

namespace {

class TPassHost : public vx::cleaning::IRecycleBinHost {
public:
    TPassHost(int32_t Method, int32_t Rounds, const std::function<bool()>& Stop,
              const TRoomMakerRecycler::TLog& Log)
        : method_(Method), rounds_(Rounds), stop_(Stop), log_(Log) {}

    // The pass logs its own row for the bin; of the cleaning's rows only failures are news.
    void AddLogRow(const QString& Text, int ImageIndex, int Kind) override {
        if (Kind == vx::cleaning::LogKindError && log_) log_(Text, ImageIndex, Kind);
    }
    void ShredFileList(QStringList& Files, int64_t /*TotalBytes*/) override {
        while (!Files.isEmpty()) {
            if (CancelRequested()) {
                canceled_ = true;
                return;
            }
            const QString file = Files.takeLast();
            const int32_t result =
                fnShredder(reinterpret_cast<const char16_t*>(file.utf16()), rounds_, 0, 0, -1, 0,
                           method_, nullptr, nullptr, 0, 0);
            if (result == SHRED_STOPPED) {
                canceled_ = true;
                return;
            }
        }
    }
    bool CancelRequested() override { return stop_ && stop_(); }
    bool ShredderCanceled() override { return canceled_; }

private:
    int32_t method_, rounds_;
    const std::function<bool()>& stop_;
    const TRoomMakerRecycler::TLog& log_;
    bool canceled_ = false;
};

}  // namespace

TRoomMakerRecycler::TRoomMakerRecycler(QString DriveRoot, int32_t Method, int32_t Rounds, TLog Log)
    : driveRoot_(std::move(DriveRoot)), method_(Method), rounds_(Rounds), log_(std::move(Log)) {}

QString TRoomMakerRecycler::TrashDrive(const QString& TrashPath) {
    const std::string trash =
        TrashPath.isEmpty() ? vx::platform::homeTrashPath() : QFile::encodeName(TrashPath).toStdString();
    if (trash.empty()) return {};
    return QFile::decodeName(QByteArray::fromStdString(vx::platform::driveRootOf(trash)));
}

void TRoomMakerRecycler::Empty(const std::function<bool()>& Stop) {
    if (driveRoot_.isEmpty()) return;
    TPassHost host(method_, rounds_, Stop, log_);
    vx::filetools::TRbReader reader;
    vx::cleaning::CleanRecycleBin(host, reader, driveRoot_, false);
}

}  // namespace vx::app
