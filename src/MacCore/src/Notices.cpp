#include "MacCore/Notices.h"

#include <algorithm>
#include <array>

namespace holmvik {

namespace {

using NoticeTexts = std::array<std::string_view, Notices::keyCount>;

// One row per language, in the order of Wording::languages().
constexpr std::array<NoticeTexts, 4> kTable{{
    {
        /* downloadSavedAt */ "The download was saved as %@",
        /* noApplicationForLink */ "No application on this computer can open %@",
        /* backgroundTitle */ "Holmvik is still running",
        /* backgroundBody */
        "Holmvik keeps running after its window is closed, so that your notifications still "
        "arrive.",
        /* backgroundQuit */ "Quit",
    },
    {
        /* downloadSavedAt */ "Die Datei wurde gespeichert unter %@",
        /* noApplicationForLink */ "Kein Programm auf diesem Computer kann %@ öffnen",
        /* backgroundTitle */ "Holmvik läuft weiter",
        /* backgroundBody */
        "Holmvik läuft nach dem Schließen des Fensters weiter, damit Ihre Mitteilungen weiterhin "
        "ankommen.",
        /* backgroundQuit */ "Beenden",
    },
    {
        /* downloadSavedAt */ "Le fichier a été enregistré sous %@",
        /* noApplicationForLink */ "Aucune application de cet ordinateur ne peut ouvrir %@",
        /* backgroundTitle */ "Holmvik reste ouvert",
        /* backgroundBody */
        "Holmvik continue de fonctionner après la fermeture de sa fenêtre, pour que vos "
        "notifications vous parviennent.",
        /* backgroundQuit */ "Quitter",
    },
    {
        /* downloadSavedAt */ "تم حفظ الملف في %@",
        /* noApplicationForLink */ "لا يوجد تطبيق على هذا الحاسوب يستطيع فتح %@",
        /* backgroundTitle */ "لا يزال Holmvik يعمل",
        /* backgroundBody */ "يواصل Holmvik العمل بعد إغلاق نافذته، حتى تصلك إشعاراتك.",
        /* backgroundQuit */ "إنهاء",
    },
}};

// First strong isolate ... pop directional isolate.
constexpr std::string_view kIsolateStart = "\u2068";
constexpr std::string_view kIsolateEnd = "\u2069";

}  // namespace

std::string Notices::operator()(Key key, std::string_view argument) const {
  const auto& codes = Wording::languages();
  const auto row =
      static_cast<std::size_t>(std::find(codes.begin(), codes.end(), language_) - codes.begin());
  const std::string_view text =
      kTable[row < kTable.size() ? row : 0][static_cast<std::size_t>(key)];
  std::string inserted;
  inserted.append(kIsolateStart).append(argument).append(kIsolateEnd);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find("%@"); at != std::string_view::npos;
       from = at + 2, at = text.find("%@", from)) {
    out.append(text.substr(from, at - from)).append(inserted);
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace holmvik
