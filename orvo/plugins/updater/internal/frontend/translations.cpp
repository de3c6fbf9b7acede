// The English texts and the built-in translations. Every translation carries
// the same arguments as the English text; a translation may reorder them.

#include "orvo/plugins/updater/internal/frontend/texts.h"

namespace orvo::updater::frontend {

// The last fallback for newText and the reference that the translations are compared with. It is
// kept out of builtinStrings(), so code that walks that table does not see English. Callers get a
// reference to one shared constant object that stays valid until the process ends, so they may
// keep the reference, but must copy the Strings to change a field.
const Strings& englishStrings() {
  // Built on the first call; C++ guarantees that concurrent first calls construct it only once. It
  // is allocated and deliberately never deleted, so no destructor runs at exit and code running
  // during shutdown can still read it. The designators must follow the order in which Strings
  // declares its fields, or the code does not compile. Arguments are numbered so that translations
  // can move or repeat them: with "App", "2.0" and "1.9", AvailableMessage begins "App 2.0 is now
  // available—you have 1.9". Changing which arguments a text uses here means changing every
  // translation of it as well.
  static const Strings* english = new Strings{
      .Title = "Software Update",
      .MenuItem = "Check for Updates…",
      .Checking = "Checking for updates…",
      .Cancel = "Cancel",
      .OK = "OK",
      .UpToDate = "You’re up to date!",
      .UpToDateMessage = "%[1]s %[2]s is currently the newest version available.",
      .Unavailable = "Updates Unavailable",
      .UnavailableMessage =
          "%[1]s cannot update itself where it is installed. If a package manager installed it, "
          "update it there.",
      .DevelopmentBuild = "Development builds do not update themselves.",
      .Error = "Update Error!",
      .CheckError = "An error occurred while checking for updates. Please try again later.",
      .InstallError = "An error occurred while installing the update. Please try again later.",
      .Available = "A new version of %[1]s is available!",
      .AvailableMessage =
          "%[1]s %[2]s is now available—you have %[3]s. Would you like to install it now?",
      .ReleaseNotes = "Release Notes:",
      .AutomaticDownloads = "Automatically download and install updates in the future",
      .Skip = "Skip This Version",
      .RemindLater = "Remind Me Later",
      .Install = "Install Update",
      .Downloading = "Downloading update…",
      .Progress = "%[1]s of %[2]s",
      .Megabytes = "%s MB",
      .Installing = "Installing update…",
      .Ready = "Ready to Relaunch",
      .ReadyMessage =
          "%[1]s %[2]s is installed and starts the next time you open %[1]s. Relaunch now to start "
          "using it.",
      .Later = "Later",
      .Relaunch = "Relaunch Now",
  };
  // Every call returns this same object, so calls after the first build and copy nothing.
  return *english;
}

// Maps a language tag to a full set of texts. The keys are the spellings that matchLanguage is
// expected to return, such as "pt-BR" or "zh-Hans", so renaming one changes the resolved language
// and the key an override has to use. Iteration follows the byte order of the tags, from "de" to
// "zh-Hant", whatever the order of the entries below. The table is shared and constant; overrides
// are passed to newText separately and are not merged into it.
const std::map<std::string, Strings>& builtinStrings() {
  static const auto* table = new std::map<std::string, Strings>{
      {"de",
       {
           .Title = "Softwareaktualisierung",
           .MenuItem = "Nach Updates suchen …",
           .Checking = "Nach Updates wird gesucht …",
           .Cancel = "Abbrechen",
           .OK = "OK",
           .UpToDate = "Alles ist auf dem neuesten Stand!",
           .UpToDateMessage = "%[1]s %[2]s ist derzeit die neueste verfügbare Version.",
           .Unavailable = "Updates nicht verfügbar",
           .UnavailableMessage =
               "%[1]s kann sich am Installationsort nicht selbst aktualisieren. Wurde es mit "
               "einem Paketmanager installiert, aktualisiere es dort.",
           .DevelopmentBuild = "Entwicklungsversionen aktualisieren sich nicht selbst.",
           .Error = "Fehler beim Update!",
           .CheckError = "Bei der Suche nach Updates ist ein Fehler aufgetreten. Bitte versuche es "
                         "später erneut.",
           .InstallError = "Bei der Installation des Updates ist ein Fehler aufgetreten. Bitte "
                           "versuche es später erneut.",
           .Available = "Eine neue Version von %[1]s ist verfügbar!",
           .AvailableMessage = "%[1]s %[2]s ist jetzt verfügbar – du hast %[3]s. Möchtest du es "
                               "jetzt installieren?",
           .ReleaseNotes = "Versionshinweise:",
           .AutomaticDownloads = "Updates künftig automatisch laden und installieren",
           .Skip = "Diese Version überspringen",
           .RemindLater = "Später erinnern",
           .Install = "Update installieren",
           .Downloading = "Update wird geladen …",
           .Progress = "%[1]s von %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Update wird installiert …",
           .Ready = "Bereit zum Neustart",
           .ReadyMessage = "%[1]s %[2]s ist installiert und startet beim nächsten Öffnen von "
                           "%[1]s. Starte jetzt "
                           "neu, um es zu verwenden.",
           .Later = "Später",
           .Relaunch = "Jetzt neu starten",
       }},
      {"es",
       {
           .Title = "Actualización de software",
           .MenuItem = "Buscar actualizaciones…",
           .Checking = "Buscando actualizaciones…",
           .Cancel = "Cancelar",
           .OK = "Aceptar",
           .UpToDate = "¡Todo está actualizado!",
           .UpToDateMessage = "%[1]s %[2]s es la versión más reciente disponible.",
           .Unavailable = "Actualizaciones no disponibles",
           .UnavailableMessage =
               "%[1]s no puede actualizarse a sí mismo donde está instalado. Si lo instaló un "
               "gestor de paquetes, actualízalo desde allí.",
           .DevelopmentBuild = "Las versiones de desarrollo no se actualizan solas.",
           .Error = "¡Error de actualización!",
           .CheckError =
               "Se ha producido un error al buscar actualizaciones. Vuelve a intentarlo más tarde.",
           .InstallError = "Se ha producido un error al instalar la actualización. Vuelve a "
                           "intentarlo más tarde.",
           .Available = "¡Hay una nueva versión de %[1]s disponible!",
           .AvailableMessage =
               "%[1]s %[2]s ya está disponible; tienes la %[3]s. ¿Quieres instalarla ahora?",
           .ReleaseNotes = "Notas de la versión:",
           .AutomaticDownloads =
               "Descargar e instalar actualizaciones automáticamente en el futuro",
           .Skip = "Omitir esta versión",
           .RemindLater = "Recordármelo más tarde",
           .Install = "Instalar actualización",
           .Downloading = "Descargando actualización…",
           .Progress = "%[1]s de %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Instalando actualización…",
           .Ready = "Listo para reiniciar",
           .ReadyMessage =
               "%[1]s %[2]s está instalado y se iniciará la próxima vez que abras %[1]s. Reinicia "
               "ahora para empezar a usarlo.",
           .Later = "Más tarde",
           .Relaunch = "Reiniciar ahora",
       }},
      {"fr",
       {
           .Title = "Mise à jour de logiciels",
           .MenuItem = "Rechercher des mises à jour…",
           .Checking = "Recherche de mises à jour…",
           .Cancel = "Annuler",
           .OK = "OK",
           .UpToDate = "Vous êtes à jour !",
           .UpToDateMessage = "%[1]s %[2]s est actuellement la version la plus récente disponible.",
           .Unavailable = "Mises à jour indisponibles",
           .UnavailableMessage =
               "%[1]s ne peut pas se mettre à jour à l’emplacement où il est installé. S’il a "
               "été installé par un gestionnaire de paquets, mettez-le à jour depuis celui-ci.",
           .DevelopmentBuild =
               "Les versions de développement ne se mettent pas à jour elles-mêmes.",
           .Error = "Erreur de mise à jour !",
           .CheckError =
               "Une erreur s’est produite lors de la recherche de mises à jour. Veuillez réessayer "
               "plus tard.",
           .InstallError =
               "Une erreur s’est produite lors de l’installation de la mise à jour. Veuillez "
               "réessayer plus tard.",
           .Available = "Une nouvelle version de %[1]s est disponible !",
           .AvailableMessage =
               "%[1]s %[2]s est désormais disponible (vous avez la version %[3]s). Voulez-vous "
               "l’installer maintenant ?",
           .ReleaseNotes = "Notes de version :",
           .AutomaticDownloads =
               "Télécharger et installer automatiquement les mises à jour à l’avenir",
           .Skip = "Ignorer cette version",
           .RemindLater = "Me le rappeler plus tard",
           .Install = "Installer la mise à jour",
           .Downloading = "Téléchargement de la mise à jour…",
           .Progress = "%[1]s sur %[2]s",
           .Megabytes = "%s\u00a0Mo",
           .Installing = "Installation de la mise à jour…",
           .Ready = "Prêt à redémarrer",
           .ReadyMessage =
               "%[1]s %[2]s est installé et démarrera la prochaine fois que vous ouvrirez %[1]s. "
               "Redémarrez maintenant pour commencer à l’utiliser.",
           .Later = "Plus tard",
           .Relaunch = "Redémarrer maintenant",
       }},
      {"it",
       {
           .Title = "Aggiornamento software",
           .MenuItem = "Controlla aggiornamenti…",
           .Checking = "Ricerca di aggiornamenti in corso…",
           .Cancel = "Annulla",
           .OK = "OK",
           .UpToDate = "Il software è aggiornato!",
           .UpToDateMessage = "%[1]s %[2]s è attualmente la versione più recente disponibile.",
           .Unavailable = "Aggiornamenti non disponibili",
           .UnavailableMessage =
               "%[1]s non può aggiornarsi da solo nella posizione in cui è installato. Se è "
               "stato installato da un gestore di pacchetti, aggiornalo da lì.",
           .DevelopmentBuild = "Le versioni di sviluppo non si aggiornano da sole.",
           .Error = "Errore di aggiornamento!",
           .CheckError =
               "Si è verificato un errore durante la ricerca di aggiornamenti. Riprova più tardi.",
           .InstallError = "Si è verificato un errore durante l’installazione dell’aggiornamento. "
                           "Riprova più tardi.",
           .Available = "È disponibile una nuova versione di %[1]s!",
           .AvailableMessage =
               "%[1]s %[2]s è ora disponibile; hai la versione %[3]s. Vuoi installarla adesso?",
           .ReleaseNotes = "Note di rilascio:",
           .AutomaticDownloads = "Scarica e installa automaticamente gli aggiornamenti in futuro",
           .Skip = "Salta questa versione",
           .RemindLater = "Ricordamelo più tardi",
           .Install = "Installa aggiornamento",
           .Downloading = "Download dell’aggiornamento…",
           .Progress = "%[1]s di %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Installazione dell’aggiornamento…",
           .Ready = "Pronto per il riavvio",
           .ReadyMessage =
               "%[1]s %[2]s è installato e verrà avviato la prossima volta che apri %[1]s. Riavvia "
               "ora per iniziare a usarlo.",
           .Later = "Più tardi",
           .Relaunch = "Riavvia ora",
       }},
      {"ja",
       {
           .Title = "ソフトウェア・アップデート",
           .MenuItem = "アップデートを確認…",
           .Checking = "アップデートを確認しています…",
           .Cancel = "キャンセル",
           .OK = "OK",
           .UpToDate = "最新の状態です！",
           .UpToDateMessage = "%[1]s %[2]s は現在入手できる最新バージョンです。",
           .Unavailable = "アップデートを利用できません",
           .UnavailableMessage =
               "%[1]s はインストールされている場所では自身をアップデートできません。"
               "パッケージマネージャでインストールした場合は、そちらでアップデートしてください。",
           .DevelopmentBuild = "開発版は自動ではアップデートされません。",
           .Error = "アップデートエラー！",
           .CheckError = "アップデートの確認中にエラーが起きました。後でもう一度お試しください。",
           .InstallError =
               "アップデートのインストール中にエラーが起きました。後でもう一度お試しください。",
           .Available = "%[1]s の新しいバージョンがあります！",
           .AvailableMessage = "%[1]s %[2]s が利用可能になりました（現在のバージョンは "
                               "%[3]s）。今すぐインストールしますか？",
           .ReleaseNotes = "リリースノート：",
           .AutomaticDownloads = "今後はアップデートを自動的にダウンロードしてインストール",
           .Skip = "このバージョンをスキップ",
           .RemindLater = "後で通知",
           .Install = "アップデートをインストール",
           .Downloading = "アップデートをダウンロードしています…",
           .Progress = "%[1]s / %[2]s",
           .Megabytes = "%s MB",
           .Installing = "アップデートをインストールしています…",
           .Ready = "再起動の準備ができました",
           .ReadyMessage = "%[1]s %[2]s はインストール済みで、次に %[1]s を開いたときに起動します。"
                           "今すぐ再起動すると使い始められます。",
           .Later = "後で",
           .Relaunch = "今すぐ再起動",
       }},
      {"ko",
       {
           .Title = "소프트웨어 업데이트",
           .MenuItem = "업데이트 확인…",
           .Checking = "업데이트 확인 중…",
           .Cancel = "취소",
           .OK = "확인",
           .UpToDate = "최신 버전입니다!",
           .UpToDateMessage = "%[1]s %[2]s은(는) 현재 사용 가능한 최신 버전입니다.",
           .Unavailable = "업데이트를 사용할 수 없음",
           .UnavailableMessage =
               "%[1]s은(는) 설치된 위치에서 스스로 업데이트할 수 없습니다. 패키지 관리자로 "
               "설치했다면 그곳에서 업데이트하십시오.",
           .DevelopmentBuild = "개발 빌드는 스스로 업데이트하지 않습니다.",
           .Error = "업데이트 오류!",
           .CheckError = "업데이트를 확인하는 중 오류가 발생했습니다. 나중에 다시 시도하십시오.",
           .InstallError = "업데이트를 설치하는 중 오류가 발생했습니다. 나중에 다시 시도하십시오.",
           .Available = "%[1]s의 새 버전을 사용할 수 있습니다!",
           .AvailableMessage = "%[1]s %[2]s을(를) 지금 사용할 수 있습니다. 현재 버전은 "
                               "%[3]s입니다. 지금 설치하시겠습니까?",
           .ReleaseNotes = "릴리스 노트:",
           .AutomaticDownloads = "앞으로 업데이트를 자동으로 다운로드하여 설치",
           .Skip = "이 버전 건너뛰기",
           .RemindLater = "나중에 알림",
           .Install = "업데이트 설치",
           .Downloading = "업데이트 다운로드 중…",
           .Progress = "%[1]s / %[2]s",
           .Megabytes = "%s MB",
           .Installing = "업데이트 설치 중…",
           .Ready = "다시 시작할 준비 완료",
           .ReadyMessage =
               "%[1]s %[2]s이(가) 설치되었으며 다음에 %[1]s을(를) 열 때 시작됩니다. 지금 다시 "
               "시작하여 사용을 시작하십시오.",
           .Later = "나중에",
           .Relaunch = "지금 다시 시작",
       }},
      {"nl",
       {
           .Title = "Software-update",
           .MenuItem = "Zoek naar updates…",
           .Checking = "Zoeken naar updates…",
           .Cancel = "Annuleer",
           .OK = "OK",
           .UpToDate = "Je bent helemaal bij!",
           .UpToDateMessage = "%[1]s %[2]s is momenteel de nieuwste beschikbare versie.",
           .Unavailable = "Updates niet beschikbaar",
           .UnavailableMessage =
               "%[1]s kan zichzelf niet bijwerken op de plek waar het is geïnstalleerd. Is "
               "het geïnstalleerd met een pakketbeheerder, werk het dan daar bij.",
           .DevelopmentBuild = "Ontwikkelversies werken zichzelf niet bij.",
           .Error = "Fout bij bijwerken!",
           .CheckError =
               "Er is een fout opgetreden bij het zoeken naar updates. Probeer het later opnieuw.",
           .InstallError = "Er is een fout opgetreden bij het installeren van de update. Probeer "
                           "het later opnieuw.",
           .Available = "Er is een nieuwe versie van %[1]s beschikbaar!",
           .AvailableMessage =
               "%[1]s %[2]s is nu beschikbaar; je hebt %[3]s. Wil je de update nu installeren?",
           .ReleaseNotes = "Release-opmerkingen:",
           .AutomaticDownloads = "Updates in het vervolg automatisch downloaden en installeren",
           .Skip = "Sla deze versie over",
           .RemindLater = "Herinner me later",
           .Install = "Installeer update",
           .Downloading = "Update downloaden…",
           .Progress = "%[1]s van %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Update installeren…",
           .Ready = "Klaar om opnieuw te starten",
           .ReadyMessage =
               "%[1]s %[2]s is geïnstalleerd en start de volgende keer dat je %[1]s opent. Start "
               "nu opnieuw om het te gebruiken.",
           .Later = "Later",
           .Relaunch = "Start nu opnieuw",
       }},
      {"pl",
       {
           .Title = "Aktualizacja oprogramowania",
           .MenuItem = "Sprawdź uaktualnienia…",
           .Checking = "Sprawdzanie uaktualnień…",
           .Cancel = "Anuluj",
           .OK = "OK",
           .UpToDate = "Masz najnowszą wersję!",
           .UpToDateMessage = "%[1]s %[2]s to obecnie najnowsza dostępna wersja.",
           .Unavailable = "Uaktualnienia niedostępne",
           .UnavailableMessage =
               "%[1]s nie może uaktualnić się samodzielnie w miejscu, w którym jest "
               "zainstalowany. Jeśli zainstalował go menedżer pakietów, uaktualnij go tam.",
           .DevelopmentBuild = "Wersje deweloperskie nie uaktualniają się samodzielnie.",
           .Error = "Błąd uaktualnienia!",
           .CheckError = "Podczas sprawdzania uaktualnień wystąpił błąd. Spróbuj ponownie później.",
           .InstallError =
               "Podczas instalowania uaktualnienia wystąpił błąd. Spróbuj ponownie później.",
           .Available = "Dostępna jest nowa wersja %[1]s!",
           .AvailableMessage = "%[1]s %[2]s jest już dostępny — masz wersję %[3]s. Czy chcesz go "
                               "teraz zainstalować?",
           .ReleaseNotes = "Informacje o wersji:",
           .AutomaticDownloads = "W przyszłości automatycznie pobieraj i instaluj uaktualnienia",
           .Skip = "Pomiń tę wersję",
           .RemindLater = "Przypomnij później",
           .Install = "Zainstaluj uaktualnienie",
           .Downloading = "Pobieranie uaktualnienia…",
           .Progress = "%[1]s z %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Instalowanie uaktualnienia…",
           .Ready = "Gotowe do ponownego uruchomienia",
           .ReadyMessage =
               "%[1]s %[2]s jest zainstalowany i uruchomi się przy następnym otwarciu %[1]s. "
               "Uruchom ponownie teraz, aby zacząć z niego korzystać.",
           .Later = "Później",
           .Relaunch = "Uruchom ponownie teraz",
       }},
      {"pt-BR",
       {
           .Title = "Atualização de Software",
           .MenuItem = "Buscar Atualizações…",
           .Checking = "Buscando atualizações…",
           .Cancel = "Cancelar",
           .OK = "OK",
           .UpToDate = "Tudo atualizado!",
           .UpToDateMessage = "%[1]s %[2]s é a versão mais recente disponível no momento.",
           .Unavailable = "Atualizações Indisponíveis",
           .UnavailableMessage =
               "%[1]s não pode se atualizar no local onde está instalado. Se ele foi instalado "
               "por um gerenciador de pacotes, atualize-o por lá.",
           .DevelopmentBuild = "Versões de desenvolvimento não se atualizam sozinhas.",
           .Error = "Erro de Atualização!",
           .CheckError = "Ocorreu um erro ao buscar atualizações. Tente novamente mais tarde.",
           .InstallError = "Ocorreu um erro ao instalar a atualização. Tente novamente mais tarde.",
           .Available = "Uma nova versão de %[1]s está disponível!",
           .AvailableMessage =
               "%[1]s %[2]s já está disponível — você tem a %[3]s. Deseja instalá-la agora?",
           .ReleaseNotes = "Notas da Versão:",
           .AutomaticDownloads = "Baixar e instalar atualizações automaticamente no futuro",
           .Skip = "Ignorar Esta Versão",
           .RemindLater = "Lembrar Mais Tarde",
           .Install = "Instalar Atualização",
           .Downloading = "Baixando atualização…",
           .Progress = "%[1]s de %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Instalando atualização…",
           .Ready = "Pronto para Reabrir",
           .ReadyMessage =
               "%[1]s %[2]s está instalado e será iniciado na próxima vez que você abrir %[1]s. "
               "Reabra agora para começar a usá-lo.",
           .Later = "Mais Tarde",
           .Relaunch = "Reabrir Agora",
       }},
      {"ru",
       {
           .Title = "Обновление ПО",
           .MenuItem = "Проверить обновления…",
           .Checking = "Проверка обновлений…",
           .Cancel = "Отменить",
           .OK = "ОК",
           .UpToDate = "Установлена последняя версия!",
           .UpToDateMessage = "%[1]s %[2]s — самая новая из доступных версий.",
           .Unavailable = "Обновления недоступны",
           .UnavailableMessage =
               "%[1]s не может обновить себя в месте установки. Если программа установлена "
               "менеджером пакетов, обновите её через него.",
           .DevelopmentBuild = "Версии для разработки не обновляются сами.",
           .Error = "Ошибка обновления!",
           .CheckError = "При проверке обновлений произошла ошибка. Повторите попытку позже.",
           .InstallError = "При установке обновления произошла ошибка. Повторите попытку позже.",
           .Available = "Доступна новая версия %[1]s!",
           .AvailableMessage =
               "Доступна версия %[1]s %[2]s, у вас установлена %[3]s. Установить её сейчас?",
           .ReleaseNotes = "Примечания к выпуску:",
           .AutomaticDownloads = "В будущем автоматически загружать и устанавливать обновления",
           .Skip = "Пропустить эту версию",
           .RemindLater = "Напомнить позже",
           .Install = "Установить обновление",
           .Downloading = "Загрузка обновления…",
           .Progress = "%[1]s из %[2]s",
           .Megabytes = "%s\u00a0МБ",
           .Installing = "Установка обновления…",
           .Ready = "Готово к перезапуску",
           .ReadyMessage =
               "%[1]s %[2]s установлена и запустится при следующем открытии %[1]s. Перезапустите "
               "сейчас, чтобы начать ей пользоваться.",
           .Later = "Позже",
           .Relaunch = "Перезапустить сейчас",
       }},
      {"tr",
       {
           .Title = "Yazılım Güncelleme",
           .MenuItem = "Güncellemeleri Denetle…",
           .Checking = "Güncellemeler denetleniyor…",
           .Cancel = "Vazgeç",
           .OK = "Tamam",
           .UpToDate = "Güncelsiniz!",
           .UpToDateMessage = "%[1]s %[2]s şu anda mevcut olan en yeni sürümdür.",
           .Unavailable = "Güncellemeler Kullanılamıyor",
           .UnavailableMessage =
               "%[1]s yüklü olduğu yerde kendini güncelleyemiyor. Bir paket yöneticisiyle "
               "yüklendiyse oradan güncelleyin.",
           .DevelopmentBuild = "Geliştirme sürümleri kendilerini güncellemez.",
           .Error = "Güncelleme Hatası!",
           .CheckError =
               "Güncellemeler denetlenirken bir hata oluştu. Lütfen daha sonra yeniden deneyin.",
           .InstallError =
               "Güncelleme yüklenirken bir hata oluştu. Lütfen daha sonra yeniden deneyin.",
           .Available = "%[1]s için yeni bir sürüm mevcut!",
           .AvailableMessage =
               "%[1]s %[2]s artık mevcut; sizdeki sürüm %[3]s. Şimdi yüklemek ister misiniz?",
           .ReleaseNotes = "Sürüm Notları:",
           .AutomaticDownloads = "Gelecekte güncellemeleri otomatik olarak indir ve yükle",
           .Skip = "Bu Sürümü Atla",
           .RemindLater = "Daha Sonra Hatırlat",
           .Install = "Güncellemeyi Yükle",
           .Downloading = "Güncelleme indiriliyor…",
           .Progress = "%[1]s / %[2]s",
           .Megabytes = "%s MB",
           .Installing = "Güncelleme yükleniyor…",
           .Ready = "Yeniden Başlatmaya Hazır",
           .ReadyMessage =
               "%[1]s %[2]s yüklendi ve %[1]s bir sonraki açılışında başlayacak. Kullanmaya "
               "başlamak için şimdi yeniden başlatın.",
           .Later = "Daha Sonra",
           .Relaunch = "Şimdi Yeniden Başlat",
       }},
      {"uk",
       {
           .Title = "Оновлення ПЗ",
           .MenuItem = "Перевірити оновлення…",
           .Checking = "Перевірка оновлень…",
           .Cancel = "Скасувати",
           .OK = "OK",
           .UpToDate = "Встановлено найновішу версію!",
           .UpToDateMessage = "%[1]s %[2]s — найновіша з доступних версій.",
           .Unavailable = "Оновлення недоступні",
           .UnavailableMessage =
               "%[1]s не може оновити себе там, де встановлено. Якщо програму встановив "
               "менеджер пакетів, оновіть її через нього.",
           .DevelopmentBuild = "Версії для розробки не оновлюються самі.",
           .Error = "Помилка оновлення!",
           .CheckError = "Під час перевірки оновлень сталася помилка. Спробуйте пізніше.",
           .InstallError = "Під час встановлення оновлення сталася помилка. Спробуйте пізніше.",
           .Available = "Доступна нова версія %[1]s!",
           .AvailableMessage =
               "Доступна версія %[1]s %[2]s, у вас встановлено %[3]s. Встановити її зараз?",
           .ReleaseNotes = "Примітки до випуску:",
           .AutomaticDownloads = "Надалі автоматично завантажувати й встановлювати оновлення",
           .Skip = "Пропустити цю версію",
           .RemindLater = "Нагадати пізніше",
           .Install = "Встановити оновлення",
           .Downloading = "Завантаження оновлення…",
           .Progress = "%[1]s з %[2]s",
           .Megabytes = "%s\u00a0МБ",
           .Installing = "Встановлення оновлення…",
           .Ready = "Готово до перезапуску",
           .ReadyMessage =
               "%[1]s %[2]s встановлено, і вона запуститься під час наступного відкриття %[1]s. "
               "Перезапустіть зараз, щоб почати нею користуватися.",
           .Later = "Пізніше",
           .Relaunch = "Перезапустити зараз",
       }},
      {"zh-Hans",
       {
           .Title = "软件更新",
           .MenuItem = "检查更新…",
           .Checking = "正在检查更新…",
           .Cancel = "取消",
           .OK = "好",
           .UpToDate = "已是最新版本！",
           .UpToDateMessage = "%[1]s %[2]s 是目前可用的最新版本。",
           .Unavailable = "无法更新",
           .UnavailableMessage =
               "%[1]s 无法在当前安装位置自行更新。如果它是通过软件包管理器安装的，请在那里更新。",
           .DevelopmentBuild = "开发版本不会自行更新。",
           .Error = "更新出错！",
           .CheckError = "检查更新时出错，请稍后再试。",
           .InstallError = "安装更新时出错，请稍后再试。",
           .Available = "%[1]s 有新版本可用！",
           .AvailableMessage = "%[1]s %[2]s 现已推出，你当前的版本是 %[3]s。要现在安装吗？",
           .ReleaseNotes = "更新说明：",
           .AutomaticDownloads = "以后自动下载并安装更新",
           .Skip = "跳过这个版本",
           .RemindLater = "稍后提醒我",
           .Install = "安装更新",
           .Downloading = "正在下载更新…",
           .Progress = "%[1]s / %[2]s",
           .Megabytes = "%s MB",
           .Installing = "正在安装更新…",
           .Ready = "可以重新启动了",
           .ReadyMessage =
               "%[1]s %[2]s 已安装，将在下次打开 %[1]s 时启动。立即重新启动即可开始使用。",
           .Later = "稍后",
           .Relaunch = "立即重新启动",
       }},
      {"zh-Hant",
       {
           .Title = "軟體更新",
           .MenuItem = "檢查更新項目…",
           .Checking = "正在檢查更新項目…",
           .Cancel = "取消",
           .OK = "好",
           .UpToDate = "已是最新版本！",
           .UpToDateMessage = "%[1]s %[2]s 是目前可用的最新版本。",
           .Unavailable = "無法更新",
           .UnavailableMessage =
               "%[1]s 無法在目前的安裝位置自行更新。如果是透過套件管理程式安裝的，請在那裡更新。",
           .DevelopmentBuild = "開發版本不會自行更新。",
           .Error = "更新錯誤！",
           .CheckError = "檢查更新項目時發生錯誤，請稍後再試一次。",
           .InstallError = "安裝更新項目時發生錯誤，請稍後再試一次。",
           .Available = "%[1]s 有新版本可用！",
           .AvailableMessage = "%[1]s %[2]s 現已推出，你目前的版本是 %[3]s。要現在安裝嗎？",
           .ReleaseNotes = "版本說明：",
           .AutomaticDownloads = "以後自動下載並安裝更新項目",
           .Skip = "略過此版本",
           .RemindLater = "稍後提醒我",
           .Install = "安裝更新項目",
           .Downloading = "正在下載更新項目…",
           .Progress = "%[1]s / %[2]s",
           .Megabytes = "%s MB",
           .Installing = "正在安裝更新項目…",
           .Ready = "可以重新啟動了",
           .ReadyMessage =
               "%[1]s %[2]s 已安裝，將在下次打開 %[1]s 時啟動。立即重新啟動即可開始使用。",
           .Later = "稍後",
           .Relaunch = "立即重新啟動",
       }},
  };
  // The map is never modified or freed after construction, so references to its entries, and
  // iterators over them, stay valid for the life of the process and can be read from several
  // threads without a lock.
  return *table;
}

}  // namespace orvo::updater::frontend
