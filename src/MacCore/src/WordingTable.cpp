#include "WordingTable.h"

// The texts are UTF-8. Every ellipsis is the single character U+2026, the
// French apostrophe is U+2019, and accented letters are precomposed.

namespace holmvik::detail {

namespace {

constexpr WordingTexts kEnglish{
    /* emailTitle */ "Welcome to Holmvik",
    /* emailHint */ "Enter your work e-mail. It is only used to find your company.",
    /* emailPlaceholder */ "name@company.com",
    /* next */ "Continue",
    /* checking */ "Checking…",
    /* notSetUp */
    "Your company does not use Holmvik yet. Check the address, or ask your administrator.",
    /* malformed */ "That is not a full e-mail address.",
    /* unreachable */ "Could not check right now. Check the connection and try again.",
    /* signInTitle */ "Sign in to %@",
    /* signInButton */ "Sign in with Google",
    /* signingIn */ "Signing in…",
    /* otherEmail */ "Use another e-mail",
    /* refusedCancelled */ "The sign-in was cancelled.",
    /* refusedWrongAccount */
    "That Google account is not one of this company. Sign in with your work account.",
    /* refusedSharedMailbox */ "A shared mailbox cannot sign in. Use your own work account.",
    /* refusedExpired */ "The sign-in took too long. Please try again.",
    /* refusedFailed */ "The sign-in did not work. Please try again.",
    /* offline */ "No connection. Check the network and try again.",
    /* downloaded */ "Downloaded",
    /* quit */ "Quit Holmvik",
    /* hide */ "Hide Holmvik",
    /* reload */ "Reload",
    /* signOut */ "Change company…",
    /* window */ "Window",
    /* edit */ "Edit",
    /* view */ "View",
    /* close */ "Close Window",
};

constexpr WordingTexts kGerman{
    /* emailTitle */ "Willkommen bei Holmvik",
    /* emailHint */
    "Geben Sie Ihre geschäftliche E-Mail ein. Sie dient nur dazu, Ihre Firma zu finden.",
    /* emailPlaceholder */ "name@firma.de",
    /* next */ "Weiter",
    /* checking */ "Wird geprüft…",
    /* notSetUp */
    "Ihre Firma nutzt Holmvik noch nicht. Prüfen Sie die Adresse oder fragen Sie Ihren "
    "Administrator.",
    /* malformed */ "Das ist keine vollständige E-Mail-Adresse.",
    /* unreachable */
    "Gerade nicht prüfbar. Prüfen Sie die Verbindung und versuchen Sie es noch einmal.",
    /* signInTitle */ "Bei %@ anmelden",
    /* signInButton */ "Mit Google anmelden",
    /* signingIn */ "Anmeldung läuft…",
    /* otherEmail */ "Andere E-Mail verwenden",
    /* refusedCancelled */ "Die Anmeldung wurde abgebrochen.",
    /* refusedWrongAccount */
    "Dieses Google-Konto gehört nicht zu dieser Firma. Melden Sie sich mit Ihrem Arbeitskonto an.",
    /* refusedSharedMailbox */
    "Ein geteiltes Postfach kann sich nicht anmelden. Nehmen Sie Ihr eigenes Arbeitskonto.",
    /* refusedExpired */ "Die Anmeldung hat zu lange gedauert. Bitte noch einmal.",
    /* refusedFailed */ "Die Anmeldung hat nicht geklappt. Bitte noch einmal.",
    /* offline */ "Keine Verbindung. Prüfen Sie das Netzwerk und versuchen Sie es noch einmal.",
    /* downloaded */ "Geladen",
    /* quit */ "Holmvik beenden",
    /* hide */ "Holmvik ausblenden",
    /* reload */ "Neu laden",
    /* signOut */ "Firma wechseln…",
    /* window */ "Fenster",
    /* edit */ "Bearbeiten",
    /* view */ "Darstellung",
    /* close */ "Fenster schließen",
};

constexpr WordingTexts kFrench{
    /* emailTitle */ "Bienvenue sur Holmvik",
    /* emailHint */
    "Saisissez votre e-mail professionnel. Il sert uniquement à trouver votre entreprise.",
    /* emailPlaceholder */ "prenom.nom@entreprise.fr",
    /* next */ "Continuer",
    /* checking */ "Vérification…",
    /* notSetUp */
    "Votre entreprise n’utilise pas encore Holmvik. Vérifiez l’adresse ou demandez à votre "
    "administrateur.",
    /* malformed */ "Ce n’est pas une adresse e-mail complète.",
    /* unreachable */ "Vérification impossible pour le moment. Vérifiez la connexion et réessayez.",
    /* signInTitle */ "Se connecter à %@",
    /* signInButton */ "Se connecter avec Google",
    /* signingIn */ "Connexion…",
    /* otherEmail */ "Utiliser un autre e-mail",
    /* refusedCancelled */ "La connexion a été annulée.",
    /* refusedWrongAccount */
    "Ce compte Google n’appartient pas à cette entreprise. Connectez-vous avec votre compte "
    "professionnel.",
    /* refusedSharedMailbox */
    "Une boîte partagée ne peut pas se connecter. Utilisez votre propre compte professionnel.",
    /* refusedExpired */ "La connexion a pris trop de temps. Veuillez réessayer.",
    /* refusedFailed */ "La connexion n’a pas abouti. Veuillez réessayer.",
    /* offline */ "Pas de connexion. Vérifiez le réseau et réessayez.",
    /* downloaded */ "Téléchargé",
    /* quit */ "Quitter Holmvik",
    /* hide */ "Masquer Holmvik",
    /* reload */ "Recharger",
    /* signOut */ "Changer d’entreprise…",
    /* window */ "Fenêtre",
    /* edit */ "Édition",
    /* view */ "Présentation",
    /* close */ "Fermer la fenêtre",
};

constexpr WordingTexts kArabic{
    /* emailTitle */ "مرحبًا بك في Holmvik",
    /* emailHint */ "أدخل بريد العمل الإلكتروني. يُستخدم فقط للعثور على شركتك.",
    /* emailPlaceholder */ "name@company.com",
    /* next */ "متابعة",
    /* checking */ "جارٍ التحقق…",
    /* notSetUp */ "شركتك لا تستخدم Holmvik بعد. تحقق من العنوان أو اسأل المسؤول.",
    /* malformed */ "هذا ليس عنوان بريد إلكتروني كاملًا.",
    /* unreachable */ "تعذّر التحقق الآن. تحقق من الاتصال وحاول مرة أخرى.",
    /* signInTitle */ "تسجيل الدخول إلى %@",
    /* signInButton */ "تسجيل الدخول باستخدام Google",
    /* signingIn */ "جارٍ تسجيل الدخول…",
    /* otherEmail */ "استخدام بريد آخر",
    /* refusedCancelled */ "تم إلغاء تسجيل الدخول.",
    /* refusedWrongAccount */ "حساب Google هذا لا يتبع هذه الشركة. سجّل الدخول بحساب العمل.",
    /* refusedSharedMailbox */
    "لا يمكن لصندوق بريد مشترك تسجيل الدخول. استخدم حساب العمل الخاص بك.",
    /* refusedExpired */ "استغرق تسجيل الدخول وقتًا طويلًا. حاول مرة أخرى.",
    /* refusedFailed */ "لم ينجح تسجيل الدخول. حاول مرة أخرى.",
    /* offline */ "لا يوجد اتصال. تحقق من الشبكة وحاول مرة أخرى.",
    /* downloaded */ "تم التنزيل",
    /* quit */ "إنهاء Holmvik",
    /* hide */ "إخفاء Holmvik",
    /* reload */ "إعادة التحميل",
    /* signOut */ "تغيير الشركة…",
    /* window */ "نافذة",
    /* edit */ "تحرير",
    /* view */ "عرض",
    /* close */ "إغلاق النافذة",
};

}  // namespace

const std::array<WordingTexts, 4>& wordingTable() {
  // Constant data: ready before first use, safe from any thread.
  static constexpr std::array<WordingTexts, 4> table{kEnglish, kGerman, kFrench, kArabic};
  return table;
}

}  // namespace holmvik::detail
