/*
 * Looks up a fixed interface text by language and key, then puts the argument in place of its "%@"
 * marks. The table has no language codes of its own: a row is found by the position of the
 * language in Wording::languages(), and a column by the numeric value of the key. Both orders must
 * therefore match the table, or texts come out in the wrong language or with the wrong meaning.
 */
#include "MacCore/PresenceTexts.h"

#include <algorithm>
#include <array>

namespace holmvik {
namespace {

using Texts = std::array<std::string_view, PresenceTexts::keyCount>;

// One row per language, in the order of Wording::languages().
constexpr std::array<Texts, 4> kTable{{
    {
        /* showWindow */ "Show Holmvik",
        /* quit */ "Quit",
        /* startAtLogin */ "Start at Login",
        /* unread */ "Unread notifications: %@",
        /* cameraInUse */ "The camera is in use",
        /* microphoneInUse */ "The microphone is in use",
        /* screenInUse */ "The screen is being shared",
        /* clickToStop */ "Click to stop",
    },
    {
        /* showWindow */ "Holmvik anzeigen",
        /* quit */ "Beenden",
        /* startAtLogin */ "Beim Anmelden starten",
        /* unread */ "Ungelesene Mitteilungen: %@",
        /* cameraInUse */ "Die Kamera wird verwendet",
        /* microphoneInUse */ "Das Mikrofon wird verwendet",
        /* screenInUse */ "Der Bildschirm wird geteilt",
        /* clickToStop */ "Zum Beenden klicken",
    },
    {
        /* showWindow */ "Afficher Holmvik",
        /* quit */ "Quitter",
        /* startAtLogin */ "Lancer à l’ouverture de session",
        /* unread */ "Notifications non lues : %@",
        /* cameraInUse */ "La caméra est utilisée",
        /* microphoneInUse */ "Le micro est utilisé",
        /* screenInUse */ "L’écran est partagé",
        /* clickToStop */ "Cliquez pour arrêter",
    },
    {
        /* showWindow */ "إظهار Holmvik",
        /* quit */ "إنهاء",
        /* startAtLogin */ "التشغيل عند تسجيل الدخول",
        /* unread */ "إشعارات غير مقروءة: %@",
        /* cameraInUse */ "الكاميرا قيد الاستخدام",
        /* microphoneInUse */ "الميكروفون قيد الاستخدام",
        /* screenInUse */ "تتم مشاركة الشاشة",
        /* clickToStop */ "انقر للإيقاف",
    },
}};

}  // namespace

std::string PresenceTexts::operator()(Key key, std::string_view argument) const {
  const auto& codes = Wording::languages();
  // A language that is not in the list gives the list's size as its row; any row past the table
  // falls back to row 0, English.
  const auto row =
      static_cast<std::size_t>(std::find(codes.begin(), codes.end(), language_) - codes.begin());
  const std::string_view text =
      kTable[row < kTable.size() ? row : 0][static_cast<std::size_t>(key)];
  std::string out;
  std::size_t from = 0;
  // For "Unread notifications: %@" and "3", the mark is at 22, so 22 bytes and the argument are
  // copied and the search goes on from 24. The argument itself is not searched, so a "%@" inside
  // it stays as it is.
  for (std::size_t at = text.find("%@"); at != std::string_view::npos;
       from = at + 2, at = text.find("%@", from)) {
    out.append(text.substr(from, at - from)).append(argument);
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace holmvik
