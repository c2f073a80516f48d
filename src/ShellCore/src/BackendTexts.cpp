/*
 * Looks up the sign-in texts for one language code in a fixed table and falls back to English when
 * no entry matches.
 */
#include "ShellCore/BackendTexts.h"

namespace holmvik::shell {
namespace {

// Entries are filled by position, so each row must keep the field order of BackendTexts. English
// has to stay first, because the lookup falls back to index 0.
constexpr BackendTexts kTexts[] = {
    {"en", "Continue in your browser",
     "Sign in on the page that opened in your web browser. You will come back here afterwards.",
     "Open browser again", "Cancel", "Copy sign-in link",
     "Link copied. Paste it into the browser you want to sign in with. It works for this "
     "sign-in only.",
     "OK", "Finishing sign-in…"},
    {"de", "Weiter im Browser",
     "Melden Sie sich auf der Seite an, die sich in Ihrem Webbrowser geöffnet hat. Danach geht es "
     "hier weiter.",
     "Browser erneut öffnen", "Abbrechen", "Anmeldelink kopieren",
     "Link kopiert. Fügen Sie ihn in den Browser ein, mit dem Sie sich anmelden möchten. Er gilt "
     "nur für diese Anmeldung.",
     "OK", "Anmeldung wird abgeschlossen…"},
    {"fr", "Continuez dans votre navigateur",
     "Connectez-vous sur la page ouverte dans votre navigateur web. Vous reviendrez ici ensuite.",
     "Rouvrir le navigateur", "Annuler", "Copier le lien de connexion",
     "Lien copié. Collez-le dans le navigateur avec lequel vous voulez vous connecter. Il ne vaut "
     "que pour cette connexion.",
     "OK", "Finalisation de la connexion…"},
    {"ar", "تابع في متصفحك", "سجّل الدخول في الصفحة التي فُتحت في متصفح الويب، ثم ستعود إلى هنا.",
     "فتح المتصفح مرة أخرى", "إلغاء", "نسخ رابط تسجيل الدخول",
     "تم نسخ الرابط. الصقه في المتصفح الذي تريد تسجيل الدخول به. يصلح لعملية تسجيل الدخول هذه "
     "فقط.",
     "حسنًا", "جارٍ إكمال تسجيل الدخول…"},
};

}  // namespace

// The reference points into the static table, so it stays valid for the whole run and nobody has
// to free it.
const BackendTexts& backendTexts(const std::string& language) {
  for (const auto& texts : kTexts) {
    // The whole code is compared, case included: "de" finds German, while "de-AT" or "DE" ends at
    // English.
    if (language == texts.language) return texts;
  }
  return kTexts[0];
}

}  // namespace holmvik::shell
