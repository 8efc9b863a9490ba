// qt_floor: the least a Qt 6 window with an editable combo box over an entry list can cost, as a
// reference row beside the launcher in the start-up table. It maps the list file, indexes the
// line starts once, and hands names to the combo box through a model that makes each QString only
// when the view asks for it; the combo box is told not to measure its items (size policy) and its
// list view that all rows have one height.
//
// usage: qt_floor ENTRY_LIST   (lines "name=value"; the window shows the names)

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class NameModel : public QAbstractListModel {
 public:
  NameModel(const char* data, size_t size) : data_(data) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* line_end = nl ? nl : end;
      const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(line_end - p)));
      starts_.push_back(static_cast<uint32_t>(p - data));
      lengths_.push_back(static_cast<uint32_t>((eq ? eq : p) - p));
      p = nl ? nl + 1 : end;
    }
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(starts_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const auto row = static_cast<size_t>(index.row());
    return QString::fromLocal8Bit(data_ + starts_[row], static_cast<qsizetype>(lengths_[row]));
  }

 private:
  const char* data_;
  std::vector<uint32_t> starts_;
  std::vector<uint32_t> lengths_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: qt_floor ENTRY_LIST\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<size_t>(st.st_size);
  const void* map = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  close(fd);
  if (map == MAP_FAILED) {
    std::perror(argv[1]);
    return 1;
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("qt_floor"));
  auto* combo = new QComboBox(&window);
  combo->setEditable(true);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(10);
  combo->setMaxVisibleItems(8);
  if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
  combo->setModel(new NameModel(static_cast<const char*>(map), size));
  combo->setCurrentIndex(-1);
  combo->setGeometry(0, 0, 400, 24);
  window.setGeometry(100, 100, 400, 24);
  window.show();
  return app.exec();
}
