/*
 * Holds the application's own texts in four languages and returns one by key, with its
 * placeholders filled. A lookup turns the language into a row and the key's numeric value into a
 * column, then copies the text while putting the argument where "%@" stands. Both steps go by
 * position alone: the names beside the texts are comments that the compiler doesn't check. A text
 * added, removed or moved must therefore change in every row and in Notices::Key alike. A row that
 * is too short still compiles, and its last texts are then empty.
 */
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
        /* zoomIn */ "Zoom In",
        /* zoomOut */ "Zoom Out",
        /* actualSize */ "Actual Size",
        /* find */ "Find…",
        /* print */ "Print…",
        /* findPlaceholder */ "Find in page",
        /* findPrevious */ "Previous match",
        /* findNext */ "Next match",
        /* findClose */ "Close",
        /* findNoMatches */ "No matches",
        /* findMatches */ "Matches: %@",
        /* offlineTitle */ "You are offline",
        /* offlineText */
        "This computer is not connected to the internet. Check the connection, then try again.",
        /* notAnsweringTitle */ "The workspace is not answering",
        /* notAnsweringText */
        "Your company's server did not answer. It may be busy or briefly down; try again in a "
        "little while.",
        /* certificateTitle */ "This connection is not safe",
        /* certificateText */
        "Your company's server showed a certificate that could not be verified, so the workspace "
        "was not opened. Ask your company's IT team to check the server's certificate.",
        /* tryAgain */ "Try again",
        /* backgroundTitle */ "Holmvik is still running",
        /* backgroundBody */
        "Holmvik keeps running after its window is closed, so that your notifications still "
        "arrive. To open the window again, click this notification or start Holmvik again from "
        "your applications.",
        /* backgroundQuit */ "Quit",
        /* stopPagePanels */ "Don't let this page show more dialogs",
        /* pageNotAnswering */ "The page is not responding.",
        /* pageWait */ "Wait",
        /* pageReload */ "Reload Page",
        /* downloadFailed */ "%@ could not be downloaded",
        /* downloadFailedUnnamed */ "A download could not be completed",
        /* downloadInsecure */ "A download was blocked because its connection is not secure: %@",
        /* signOutUnfinished */
        "Signing out has not finished: the company's data could not be removed from this "
        "computer. Is the disk full? Holmvik keeps trying.",
        /* callsUnavailable */
        "Calls are not available in this app on this system. To take part in a call, open the "
        "workspace in your browser.",
        /* openInBrowser */ "Open in Browser",
    },
    {
        /* downloadSavedAt */ "Die Datei wurde gespeichert unter %@",
        /* noApplicationForLink */ "Kein Programm auf diesem Computer kann %@ öffnen",
        /* zoomIn */ "Vergrößern",
        /* zoomOut */ "Verkleinern",
        /* actualSize */ "Originalgröße",
        /* find */ "Suchen …",
        /* print */ "Drucken …",
        /* findPlaceholder */ "Auf der Seite suchen",
        /* findPrevious */ "Vorheriger Treffer",
        /* findNext */ "Nächster Treffer",
        /* findClose */ "Schließen",
        /* findNoMatches */ "Keine Treffer",
        /* findMatches */ "Treffer: %@",
        /* offlineTitle */ "Keine Internetverbindung",
        /* offlineText */
        "Dieser Computer ist nicht mit dem Internet verbunden. Prüfen Sie die Verbindung und "
        "versuchen Sie es dann erneut.",
        /* notAnsweringTitle */ "Der Arbeitsbereich antwortet nicht",
        /* notAnsweringText */
        "Der Server Ihrer Firma hat nicht geantwortet. Vielleicht ist er ausgelastet oder kurz "
        "nicht erreichbar; versuchen Sie es gleich noch einmal.",
        /* certificateTitle */ "Diese Verbindung ist nicht sicher",
        /* certificateText */
        "Der Server Ihrer Firma hat ein Zertifikat vorgelegt, das nicht geprüft werden konnte. Der "
        "Arbeitsbereich wurde deshalb nicht geöffnet. Bitten Sie die IT Ihrer Firma, das "
        "Zertifikat des Servers zu prüfen.",
        /* tryAgain */ "Erneut versuchen",
        /* backgroundTitle */ "Holmvik läuft weiter",
        /* backgroundBody */
        "Holmvik läuft nach dem Schließen des Fensters weiter, damit Ihre Mitteilungen weiterhin "
        "ankommen. Um das Fenster wieder zu öffnen, klicken Sie auf diese Mitteilung oder starten "
        "Sie Holmvik erneut aus Ihren Anwendungen.",
        /* backgroundQuit */ "Beenden",
        /* stopPagePanels */ "Dieser Seite keine weiteren Dialoge erlauben",
        /* pageNotAnswering */ "Die Seite reagiert nicht.",
        /* pageWait */ "Warten",
        /* pageReload */ "Seite neu laden",
        /* downloadFailed */ "%@ konnte nicht heruntergeladen werden",
        /* downloadFailedUnnamed */ "Ein Download konnte nicht abgeschlossen werden",
        /* downloadInsecure */
        "Ein Download wurde blockiert, weil seine Verbindung nicht sicher ist: %@",
        /* signOutUnfinished */
        "Die Abmeldung ist noch nicht abgeschlossen: Die Daten der Firma konnten nicht von "
        "diesem Computer entfernt werden. Ist der Datenträger voll? Holmvik versucht es weiter.",
        /* callsUnavailable */
        "Anrufe sind in dieser App auf diesem System nicht verfügbar. Um an einem Anruf "
        "teilzunehmen, öffnen Sie den Arbeitsbereich in Ihrem Browser.",
        /* openInBrowser */ "Im Browser öffnen",
    },
    {
        /* downloadSavedAt */ "Le fichier a été enregistré sous %@",
        /* noApplicationForLink */ "Aucune application de cet ordinateur ne peut ouvrir %@",
        /* zoomIn */ "Zoom avant",
        /* zoomOut */ "Zoom arrière",
        /* actualSize */ "Taille réelle",
        /* find */ "Rechercher…",
        /* print */ "Imprimer…",
        /* findPlaceholder */ "Rechercher dans la page",
        /* findPrevious */ "Résultat précédent",
        /* findNext */ "Résultat suivant",
        /* findClose */ "Fermer",
        /* findNoMatches */ "Aucun résultat",
        /* findMatches */ "Résultats : %@",
        /* offlineTitle */ "Vous êtes hors ligne",
        /* offlineText */
        "Cet ordinateur n’est pas connecté à Internet. Vérifiez la connexion, puis réessayez.",
        /* notAnsweringTitle */ "L’espace de travail ne répond pas",
        /* notAnsweringText */
        "Le serveur de votre entreprise n’a pas répondu. Il est peut-être occupé ou brièvement "
        "indisponible ; réessayez dans un instant.",
        /* certificateTitle */ "Cette connexion n’est pas sûre",
        /* certificateText */
        "Le serveur de votre entreprise a présenté un certificat qui n’a pas pu être vérifié ; "
        "l’espace de travail n’a donc pas été ouvert. Demandez au service informatique de votre "
        "entreprise de vérifier le certificat du serveur.",
        /* tryAgain */ "Réessayer",
        /* backgroundTitle */ "Holmvik reste ouvert",
        /* backgroundBody */
        "Holmvik continue de fonctionner après la fermeture de sa fenêtre, pour que vos "
        "notifications vous parviennent. Pour rouvrir la fenêtre, cliquez sur cette notification "
        "ou relancez Holmvik depuis vos applications.",
        /* backgroundQuit */ "Quitter",
        /* stopPagePanels */ "Empêcher cette page d’afficher d’autres boîtes de dialogue",
        /* pageNotAnswering */ "La page ne répond pas.",
        /* pageWait */ "Attendre",
        /* pageReload */ "Recharger la page",
        /* downloadFailed */ "%@ n’a pas pu être téléchargé",
        /* downloadFailedUnnamed */ "Un téléchargement n’a pas pu aboutir",
        /* downloadInsecure */
        "Un téléchargement a été bloqué car sa connexion n’est pas sécurisée : %@",
        /* signOutUnfinished */
        "La déconnexion n’est pas terminée : les données de l’entreprise n’ont pas pu être "
        "supprimées de cet ordinateur. Le disque est-il plein ? Holmvik continue d’essayer.",
        /* callsUnavailable */
        "Les appels ne sont pas disponibles dans cette application sur ce système. Pour "
        "participer à un appel, ouvrez l’espace de travail dans votre navigateur.",
        /* openInBrowser */ "Ouvrir dans le navigateur",
    },
    {
        /* downloadSavedAt */ "تم حفظ الملف في %@",
        /* noApplicationForLink */ "لا يوجد تطبيق على هذا الحاسوب يستطيع فتح %@",
        /* zoomIn */ "تكبير",
        /* zoomOut */ "تصغير",
        /* actualSize */ "الحجم الفعلي",
        /* find */ "بحث…",
        /* print */ "طباعة…",
        /* findPlaceholder */ "البحث في الصفحة",
        /* findPrevious */ "النتيجة السابقة",
        /* findNext */ "النتيجة التالية",
        /* findClose */ "إغلاق",
        /* findNoMatches */ "لا توجد نتائج",
        /* findMatches */ "النتائج: %@",
        /* offlineTitle */ "أنت غير متصل بالإنترنت",
        /* offlineText */ "هذا الحاسوب غير متصل بالإنترنت. تحقق من الاتصال ثم حاول مرة أخرى.",
        /* notAnsweringTitle */ "مساحة العمل لا تستجيب",
        /* notAnsweringText */
        "لم يستجب خادم شركتك. ربما يكون مشغولًا أو متوقفًا لوقت قصير؛ حاول مرة أخرى بعد قليل.",
        /* certificateTitle */ "هذا الاتصال غير آمن",
        /* certificateText */
        "قدّم خادم شركتك شهادة تعذّر التحقق منها، لذلك لم تُفتح مساحة العمل. اطلب من فريق تقنية "
        "المعلومات في شركتك فحص شهادة الخادم.",
        /* tryAgain */ "حاول مرة أخرى",
        /* backgroundTitle */ "لا يزال Holmvik يعمل",
        /* backgroundBody */
        "يواصل Holmvik العمل بعد إغلاق نافذته، حتى تصلك إشعاراتك. لإعادة فتح النافذة، انقر هذا "
        "الإشعار أو شغّل Holmvik مرة أخرى من تطبيقاتك.",
        /* backgroundQuit */ "إنهاء",
        /* stopPagePanels */ "منع هذه الصفحة من عرض مربعات حوار أخرى",
        /* pageNotAnswering */ "الصفحة لا تستجيب.",
        /* pageWait */ "انتظار",
        /* pageReload */ "إعادة تحميل الصفحة",
        /* downloadFailed */ "تعذّر تنزيل %@",
        /* downloadFailedUnnamed */ "تعذّر إكمال أحد التنزيلات",
        /* downloadInsecure */ "تم حظر تنزيل لأن اتصاله غير آمن: %@",
        /* signOutUnfinished */
        "لم يكتمل تسجيل الخروج: تعذّر حذف بيانات الشركة من هذا الحاسوب. هل القرص ممتلئ؟ "
        "يواصل Holmvik المحاولة.",
        /* callsUnavailable */
        "المكالمات غير متاحة في هذا التطبيق على هذا النظام. للمشاركة في مكالمة، افتح مساحة العمل "
        "في متصفحك.",
        /* openInBrowser */ "فتح في المتصفح",
    },
}};

// First strong isolate ... pop directional isolate.
constexpr std::string_view kIsolateStart = "\u2068";
// These two invisible characters make the inserted argument a unit whose direction follows its own
// first strong character. A Latin file name such as "report (1).pdf" thus keeps its order inside
// an Arabic sentence, and its brackets and dots don't drift to the wrong side. Each takes three
// bytes in UTF-8, so a filled placeholder adds six bytes to the argument, and code that compares
// or measures the result has to reckon with them.
constexpr std::string_view kIsolateEnd = "\u2069";

}  // namespace

// A text without a placeholder comes back unchanged and the argument is ignored, which lets
// loadFailurePage pass just a key. An empty argument for a text that has one leaves a pair of
// isolate marks with nothing between them. The argument is inserted as it is, with no escaping for
// HTML; loadFailurePage escapes the finished text itself. The key has to be below keyCount, since
// the array access below does no bounds check.
std::string Notices::operator()(Key key, std::string_view argument) const {
  // Bound once, so that the iterators searched and subtracted below belong to the same range.
  const auto& codes = Wording::languages();
  // The row is the position of the language's code in the list: the third code gives 2, the French
  // row. A code that isn't listed makes find return the end, so the row equals the length of the
  // list. The difference is signed but can't be negative, so the cast loses nothing and allows the
  // comparison with kTable.size().
  const auto row =
      static_cast<std::size_t>(std::find(codes.begin(), codes.end(), language_) - codes.begin());
  // A row outside the table falls back to row 0, English. With four listed codes an unknown
  // language gives 4, which is not below 4, and so becomes 0. The same check covers a language
  // that has been added to the list but has no row yet. The view points into a string literal, so
  // it stays valid without a copy.
  const std::string_view text =
      kTable[row < kTable.size() ? row : 0][static_cast<std::size_t>(key)];
  // Built once ahead of the loop, because each placeholder in a text receives the same argument.
  std::string inserted;
  // The closing mark has to follow the argument: an isolate left open would reach to the end of
  // the paragraph and take the rest of the sentence with it.
  inserted.append(kIsolateStart).append(argument).append(kIsolateEnd);
  std::string out;
  // Offset of the first byte of the text that has not been copied yet.
  std::size_t from = 0;
  // Only the template is searched, not the output, so an argument that itself contains "%@", such
  // as a file name, is not expanded again. Take "Matches: %@" with the argument 3: at is 9, the
  // nine bytes before it are copied, the wrapped 3 follows and from becomes 11, the length of the
  // text, where the next search finds nothing. The step of 2 is the length of "%@". Offsets count
  // bytes, which is fine for Arabic too, as neither % nor @ can occur inside a multi-byte UTF-8
  // character.
  for (std::size_t at = text.find("%@"); at != std::string_view::npos;
       from = at + 2, at = text.find("%@", from)) {
    // When the text begins with the placeholder, as in "%@ could not be downloaded", at and from
    // are both 0 and an empty piece is appended before the argument.
    out.append(text.substr(from, at - from)).append(inserted);
  }
  // Copies what follows the last placeholder, or the whole text if there was none, since from is
  // then still 0. If the text ends with a placeholder, from equals its length; substr accepts that
  // and returns an empty view, and throws only for a start beyond the end.
  out.append(text.substr(from));
  return out;
}

}  // namespace holmvik
