// Exporting a 10,000-row list through the main window's export action (rows
// read under the lock, CSV built, written whole with a flush to disk and a
// rename) into /tmp, against plain writes of the same number of bytes in the
// same run.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/list_actions.h"
#include "gui_run.h"
#include "platform/qt/qt_window_services.h"
#include "text/fixed_texts.h"

namespace {

// Writes `size` bytes into a new file; with `flush`, to the disk before closing.
bool PlainWrite(const std::string& path, const std::string& bytes, bool flush) {
  // O_TRUNC lets each round overwrite the file that the previous round left under the same name.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // ok is true only if this one write call took every byte.
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The && skips fsync when the write already fell short, so ok stays false either way.
  if (flush) ok = ok && fsync(fd) == 0;
  // close runs before ok is tested, so the descriptor is released even when the write or fsync
  // failed.
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kRows = 10'000;
  constexpr int kRounds = 5;
  BenchProgram program(argc, argv);
  QtWindowServices& services = program.Services();
  const site::Account account = site::StandInSite::GenerateAccount("bench", "pw", kRows);
  {
    // The inner braces end held before the export action runs, which reads these rows under the
    // lock.
    auto held = services.HoldRows();
    for (int i = 0; i < kRows; ++i) {
      const auto& answer = account.answers[static_cast<size_t>(i)];
      const int row = services.ListAppendRow(Control::超级列表框1, DecimalText(i + 1));
      services.ListSetCellText(Control::超级列表框1, row, 1, answer.title);
      services.ListSetCellText(Control::超级列表框1, row, 2, answer.id);
      services.ListSetCellText(Control::超级列表框1, row, 3, answer.checkCode);
      services.ListSetCellText(Control::超级列表框1, row, 4, fixed::StatusFetched());
      // Every third row is checked (i = 0, 3, 6, ...), 3,334 of the 10,000.
      services.ListSetRowCheck(Control::超级列表框1, row, i % 3 == 0 ? 1 : 0);
    }
  }

  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
  // literal.
  char pattern[] = "/tmp/quillmere-export-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const std::string target = folder + "/回答记录.csv";
  // The chooser returns target without asking, so each trigger() writes the same file with no
  // dialog.
  ListActions::SetSaveFileChooser(
      [&](QWidget*, const QString&, const QString&) { return QString::fromStdString(target); });
  auto* exportList = program.MainWindowWidget()->findChild<QAction*>(QStringLiteral("exportList"));
  if (!exportList) return 1;

  std::vector<double> plain;
  std::vector<double> flushed;
  std::vector<double> exported;
  size_t bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    // The file size is read right after trigger() returns, so the export has to be complete within
    // this call for the figure to hold.
    exportList->trigger();
    exported.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    // Both baselines write exactly this many bytes, so the comparison is byte for byte.
    bytes = std::filesystem::file_size(target);
    const std::string same(bytes, 'x');

    timer.restart();
    if (!PlainWrite(folder + "/plain", same, false)) return 1;
    plain.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    timer.restart();
    if (!PlainWrite(folder + "/flushed", same, true)) return 1;
    flushed.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  // This removes the CSV and both baseline files together with the folder.
  std::filesystem::remove_all(folder);

  std::printf("export of %d rows (%zu bytes of CSV) into /tmp, median of %d rounds\n", kRows, bytes, kRounds);
  std::printf("  baseline: plain write of the same bytes          %8.2f ms\n", Median(plain));
  std::printf("  baseline: the same, flushed to disk (fsync)      %8.2f ms\n", Median(flushed));
  std::printf("  export action: rows, CSV, temp file, fsync, rename %6.2f ms (target < 1000 ms)\n", Median(exported));
  // The ratio is taken against the flushed write because the export also flushes to disk before
  // its rename.
  std::printf("  ratio against the flushed write                  %8.2fx\n", Median(exported) / Median(flushed));
  return 0;
}
