<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>FileDownloader</name>
    <message>
        <source>Cannot open file for writing: %1</source>
        <translation>Cannot open file for writing: %1</translation>
    </message>
    <message>
        <source>Cannot write file: %1</source>
        <translation>Cannot write file: %1</translation>
    </message>
    <message>
        <source>Unexpected HTTP status %1</source>
        <translation>Unexpected HTTP status %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>ZEL Launcher</source>
        <translation>ZEL Launcher</translation>
    </message>
    <message>
        <source>Ошибка файла</source>
        <translation>File error</translation>
    </message>
    <message>
        <source>Невозможно открыть файл настроек</source>
        <translation>Cannot open settings file</translation>
    </message>
    <message>
        <source>Новости игры</source>
        <translation>Game news</translation>
    </message>
    <message>
        <source>Новости лаунчера</source>
        <translation>Launcher news</translation>
    </message>
    <message>
        <source>Обновить...▲</source>
        <translation>Update...▲</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Запуск</source>
        <translation>Launch</translation>
    </message>
    <message>
        <source>Инициализация…</source>
        <translation>Initializing…</translation>
    </message>
    <message>
        <source>Инициализация завершена</source>
        <translation>Initialization complete</translation>
    </message>
    <message>
        <source>Новая версия </source>
        <translation>A new version </translation>
    </message>
    <message>
        <source>Доступна новая версия лаунчера. Всегда устанавливайте новые версии, т.к. они включают в себя исправление ошибок и новый функционал. Установить новую версию? Внимание, установка может занимать несколько минут. Если установка длится дольше - перезапустите программу</source>
        <translation>A new version of the launcher is available. Always install new versions, because... they include bug fixes and new functionality. Install a new version? Please note, installation may take several minutes. If the installation takes longer, restart the program</translation>
    </message>
    <message>
        <source>Ожидайте...</source>
        <translation>Wait...</translation>
    </message>
    <message>
        <source>Начат процесс обновления</source>
        <translation>The update process has started</translation>
    </message>
    <message>
        <source>Загрузка...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Обновление завершено</source>
        <translation>Update complete</translation>
    </message>
    <message>
        <source>Обновление завершено успешно, программа перезапустится</source>
        <translation>The update is completed successfully, the program will restart</translation>
    </message>
    <message>
        <source>Обновление лаунчера</source>
        <translation>Launcher update</translation>
    </message>
    <message>
        <source>Обновление лаунчера не завершено. Повторите попытку.</source>
        <translation>The launcher update could not finish. Try again.</translation>
    </message>
    <message>
        <source>Не удалось запустить новую версию лаунчера. Запустите её вручную.</source>
        <translation>Could not start the new launcher version. Start it by hand.</translation>
    </message>
    <message>
        <source>Игра не запустилась</source>
        <translation>The game did not start</translation>
    </message>
    <message>
        <source>Не удалось запустить игру командой:
%1</source>
        <translation>Could not start the game with the command:
%1</translation>
    </message>
    <message>
        <source>Состояние модов повреждено</source>
        <translation>Mod state is damaged</translation>
    </message>
    <message>
        <source>Обновление игры</source>
        <translation>Game update</translation>
    </message>
    <message>
        <source>Дождитесь окончания установки мода</source>
        <translation>Wait for the mod installation to finish</translation>
    </message>
    <message>
        <source>Обновление игры не завершено. Повторите попытку.</source>
        <translation>The game update could not finish. Try again.</translation>
    </message>
    <message>
        <source>Прерванное обновление</source>
        <translation>Interrupted update</translation>
    </message>
</context>
<context>
    <name>Mods</name>
    <message>
        <source>Недоступна папка хранения модов</source>
        <translation>Mod storage directory is unavailable</translation>
    </message>
    <message>
        <source>Недопустимый путь в моде: %1</source>
        <translation>Invalid path in mod: %1</translation>
    </message>
    <message>
        <source>Путь мода занят ссылкой или папкой: %1</source>
        <translation>Mod path is a link or directory: %1</translation>
    </message>
    <message>
        <source>Неоднозначный регистр пути мода: %1</source>
        <translation>Ambiguous letter case of mod path: %1</translation>
    </message>
    <message>
        <source>Не удалось открыть %1</source>
        <translation>Could not open %1</translation>
    </message>
    <message>
        <source>Не удалось создать папку для %1</source>
        <translation>Could not create a directory for %1</translation>
    </message>
    <message>
        <source>Не удалось записать %1</source>
        <translation>Could not write %1</translation>
    </message>
    <message>
        <source>Ошибка копирования %1</source>
        <translation>Could not copy %1</translation>
    </message>
    <message>
        <source>Не удалось заменить %1</source>
        <translation>Could not replace %1</translation>
    </message>
    <message>
        <source>Повреждён файл мода или резервная копия: %1</source>
        <translation>Mod file or backup is damaged: %1</translation>
    </message>
    <message>
        <source>Повреждено хранилище файлов модов: %1</source>
        <translation>Mod file storage is damaged: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки сохранённого файла мода: %1</source>
        <translation>Could not verify saved mod file: %1</translation>
    </message>
    <message>
        <source>Загрузка манифеста мода…</source>
        <translation>Downloading mod manifest…</translation>
    </message>
    <message>
        <source>Загрузка архива мода…</source>
        <translation>Downloading mod archive…</translation>
    </message>
    <message>
        <source>Проверка и установка файлов мода…</source>
        <translation>Verifying and installing mod files…</translation>
    </message>
    <message>
        <source>Поиск патча совместимости…</source>
        <translation>Searching for a compatibility patch…</translation>
    </message>
    <message>
        <source>Загрузка патча совместимости…</source>
        <translation>Downloading a compatibility patch…</translation>
    </message>
    <message>
        <source>Ошибка чтения или сохранения каталога модов</source>
        <translation>Could not read or save the mod catalog</translation>
    </message>
    <message>
        <source>Сервер недоступен — показан сохранённый каталог</source>
        <translation>Server unavailable — showing the cached catalog</translation>
    </message>
    <message>
        <source>Каталог модов недоступен: %1</source>
        <translation>Mod catalog unavailable: %1</translation>
    </message>
    <message>
        <source>Не удалось прочитать состояние модов</source>
        <translation>Could not read mod state</translation>
    </message>
    <message>
        <source>Повреждён файл состояния модов</source>
        <translation>Mod state file is damaged</translation>
    </message>
    <message>
        <source>Не удалось сохранить состояние модов</source>
        <translation>Could not save mod state</translation>
    </message>
    <message>
        <source>Не удалось записать журнал изменений модов</source>
        <translation>Could not write the mod transaction journal</translation>
    </message>
    <message>
        <source>Не удалось удалить журнал модов</source>
        <translation>Could not remove the mod transaction journal</translation>
    </message>
    <message>
        <source>Не удалось прочитать журнал модов</source>
        <translation>Could not read the mod transaction journal</translation>
    </message>
    <message>
        <source>Повреждён журнал модов</source>
        <translation>Mod transaction journal is damaged</translation>
    </message>
    <message>
        <source>Недопустимый журнал модов</source>
        <translation>Invalid mod transaction journal</translation>
    </message>
    <message>
        <source>Недопустимый журнал обновления мода</source>
        <translation>Invalid mod update journal</translation>
    </message>
    <message>
        <source>Папка резервных копий является ссылкой</source>
        <translation>Backup directory is a symbolic link</translation>
    </message>
    <message>
        <source>Не удалось удалить файл мода: %1</source>
        <translation>Could not remove mod file: %1</translation>
    </message>
    <message>
        <source>Резервная копия повреждена: %1</source>
        <translation>Backup is damaged: %1</translation>
    </message>
    <message>
        <source>Повреждена копия прежней версии мода: %1</source>
        <translation>Saved copy of the previous mod version is damaged: %1</translation>
    </message>
    <message>
        <source>Повреждена резервная копия файла %1</source>
        <translation>Backup of file %1 is damaged</translation>
    </message>
    <message>
        <source>Не удалось удалить файл обновления %1</source>
        <translation>Could not remove update file %1</translation>
    </message>
    <message>
        <source>Не удалось восстановить оригинал %1</source>
        <translation>Could not restore the original of %1</translation>
    </message>
    <message>
        <source>Не удалось восстановить прежний файл %1</source>
        <translation>Could not restore the previous file %1</translation>
    </message>
    <message>
        <source>Повреждён журнал изменения модов</source>
        <translation>Mod transaction journal is damaged</translation>
    </message>
    <message>
        <source>Повреждена копия файла %1</source>
        <translation>Saved copy of %1 is damaged</translation>
    </message>
    <message>
        <source>Не удалось удалить файл %1</source>
        <translation>Could not remove file %1</translation>
    </message>
    <message>
        <source>Мод недоступен или уже установлен</source>
        <translation>Mod is unavailable or already installed</translation>
    </message>
    <message>
        <source>Обновление мода недоступно для этой версии игры</source>
        <translation>Mod update is unavailable for this game version</translation>
    </message>
    <message>
        <source>В каталоге нет корректных данных архива или манифеста</source>
        <translation>Catalog has invalid archive or manifest data</translation>
    </message>
    <message>
        <source>Не удалось скачать манифест: %1</source>
        <translation>Could not download manifest: %1</translation>
    </message>
    <message>
        <source>Манифест не соответствует выбранному моду</source>
        <translation>Manifest does not match the selected mod</translation>
    </message>
    <message>
        <source>Повреждён манифест мода</source>
        <translation>Mod manifest is damaged</translation>
    </message>
    <message>
        <source>Не удалось создать временный архив</source>
        <translation>Could not create a temporary archive</translation>
    </message>
    <message>
        <source>Не удалось скачать архив: %1</source>
        <translation>Could not download archive: %1</translation>
    </message>
    <message>
        <source>Хеш или размер архива не совпадает с каталогом</source>
        <translation>Archive hash or size does not match the catalog</translation>
    </message>
    <message>
        <source>Мод изменился на сервере во время загрузки. Обновите каталог и повторите попытку</source>
        <translation>The mod changed on the server during the download. Refresh the catalog and try again</translation>
    </message>
    <message>
        <source>Мод обновлён</source>
        <translation>Mod updated</translation>
    </message>
    <message>
        <source>Мод установлен</source>
        <translation>Mod installed</translation>
    </message>
    <message>
        <source>Архив мода пуст</source>
        <translation>Mod archive is empty</translation>
    </message>
    <message>
        <source>Недопустимый файл в манифесте: %1</source>
        <translation>Invalid file in manifest: %1</translation>
    </message>
    <message>
        <source>Повтор файла в манифесте: %1</source>
        <translation>Duplicate file in manifest: %1</translation>
    </message>
    <message>
        <source>Файл и папка пересекаются: %1</source>
        <translation>File and directory paths overlap: %1</translation>
    </message>
    <message>
        <source>Временная папка мода является ссылкой</source>
        <translation>Temporary mod directory is a symbolic link</translation>
    </message>
    <message>
        <source>Не удалось очистить временную папку мода</source>
        <translation>Could not clear the temporary mod directory</translation>
    </message>
    <message>
        <source>Не удалось создать временную папку мода</source>
        <translation>Could not create the temporary mod directory</translation>
    </message>
    <message>
        <source>Повреждён ZIP-архив мода</source>
        <translation>Mod ZIP archive is damaged</translation>
    </message>
    <message>
        <source>Недопустимая запись в архиве: %1</source>
        <translation>Invalid archive entry: %1</translation>
    </message>
    <message>
        <source>Архив не совпадает с манифестом: %1</source>
        <translation>Archive does not match the manifest: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки файла архива: %1</source>
        <translation>Archive file verification failed: %1</translation>
    </message>
    <message>
        <source>Архив содержит не все файлы мода</source>
        <translation>Archive is missing mod files</translation>
    </message>
    <message>
        <source>Проверка локального архива…</source>
        <translation>Checking local archive…</translation>
    </message>
    <message>
        <source>Локальный мод установлен</source>
        <translation>Local mod installed</translation>
    </message>
    <message>
        <source>Операции с модами сейчас недоступны</source>
        <translation>Mod operations are not available right now</translation>
    </message>
    <message>
        <source>Укажите название, автора и описание (не более 1000 символов)</source>
        <translation>Enter a name, an author and a description (up to 1000 characters)</translation>
    </message>
    <message>
        <source>Локальный ZIP-архив недоступен или превышает 2 ГБ</source>
        <translation>Local ZIP archive is unavailable or larger than 2 GB</translation>
    </message>
    <message>
        <source>Не удалось открыть локальный ZIP-архив</source>
        <translation>Could not open the local ZIP archive</translation>
    </message>
    <message>
        <source>В архиве не найдена папка Program или RESOURCE</source>
        <translation>No Program or RESOURCE folder found in the archive</translation>
    </message>
    <message>
        <source>В архиве несколько подходящих папок Program/RESOURCE; выберите однозначный архив</source>
        <translation>The archive holds several matching Program/RESOURCE folders; choose an archive with only one</translation>
    </message>
    <message>
        <source>Папка игры Program/RESOURCE неоднозначна или является ссылкой</source>
        <translation>The game&apos;s Program/RESOURCE folder is ambiguous or a symbolic link</translation>
    </message>
    <message>
        <source>В папке игры отсутствует папка %1</source>
        <translation>The game folder has no %1 folder</translation>
    </message>
    <message>
        <source>Не удалось подготовить временную папку локального мода</source>
        <translation>Could not prepare the temporary folder of the local mod</translation>
    </message>
    <message>
        <source>Ожидалась папка, но найден файл: %1</source>
        <translation>Expected a folder but found a file: %1</translation>
    </message>
    <message>
        <source>Локальный мод превышает допустимый размер: %1</source>
        <translation>Local mod exceeds the size limit: %1</translation>
    </message>
    <message>
        <source>Повтор файла в локальном моде: %1</source>
        <translation>Duplicate file in local mod: %1</translation>
    </message>
    <message>
        <source>Не удалось распаковать файл: %1</source>
        <translation>Could not unpack file: %1</translation>
    </message>
    <message>
        <source>Архив повреждён или в выбранной папке Program/RESOURCE нет файлов</source>
        <translation>The archive is damaged or its Program/RESOURCE folder holds no files</translation>
    </message>
    <message>
        <source>Не удалось установить локальный мод</source>
        <translation>Could not install the local mod</translation>
    </message>
    <message>
        <source>Не удалось очистить папку резервных копий</source>
        <translation>Could not clear the backup directory</translation>
    </message>
    <message>
        <source>Не удалось создать резервную копию %1</source>
        <translation>Could not back up %1</translation>
    </message>
    <message>
        <source>Нет списка файлов прежней версии мода</source>
        <translation>The previous mod version has no file list</translation>
    </message>
    <message>
        <source>Папка резервных копий обновления недоступна</source>
        <translation>Update backup directory is unavailable</translation>
    </message>
    <message>
        <source>Файл прежней версии изменён или повреждён: %1</source>
        <translation>File of the previous version is changed or damaged: %1</translation>
    </message>
    <message>
        <source>Не удалось сохранить оригинал %1</source>
        <translation>Could not save the original of %1</translation>
    </message>
    <message>
        <source>Не удалось записать журнал обновления мода</source>
        <translation>Could not write the mod update journal</translation>
    </message>
    <message>
        <source>Не удалось удалить прежний файл мода: %1</source>
        <translation>Could not remove previous mod file: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки установленного файла %1</source>
        <translation>Could not verify installed file %1</translation>
    </message>
    <message>
        <source>Обновление не удалось: %1. Не удалось восстановить прежний мод: %2</source>
        <translation>Update failed: %1. Could not restore the previous mod: %2</translation>
    </message>
    <message>
        <source>Операции с модами недоступны</source>
        <translation>Mod operations are unavailable</translation>
    </message>
    <message>
        <source>Нет списка файлов установленного мода</source>
        <translation>Installed mod has no file list</translation>
    </message>
    <message>
        <source>Повреждена запись файла мода: %1</source>
        <translation>Mod file record is damaged: %1</translation>
    </message>
    <message>
        <source>Резервная копия файла %1 повреждена</source>
        <translation>Backup for %1 is damaged</translation>
    </message>
    <message>
        <source>Не удалось удалить моды. Изменения отменены.</source>
        <translation>Could not remove mods. Changes were rolled back.</translation>
    </message>
    <message>
        <source>Повреждены данные патча совместимости</source>
        <translation>Compatibility patch data is damaged</translation>
    </message>
    <message>
        <source>Нет файлов для изменения</source>
        <translation>No files to change</translation>
    </message>
    <message>
        <source>Файл %1 или его исходная копия изменены</source>
        <translation>File %1 or its original copy has changed</translation>
    </message>
    <message>
        <source>Повреждён список владельцев файла %1</source>
        <translation>Provider list for %1 is damaged</translation>
    </message>
    <message>
        <source>Файл %1 изменён после установки</source>
        <translation>File %1 changed after installation</translation>
    </message>
    <message>
        <source>Отсутствует сохранённая версия файла %1 мода %2</source>
        <translation>Saved copy of %1 for mod %2 is missing</translation>
    </message>
    <message>
        <source>Патч совместимости не подходит к файлу %1</source>
        <translation>The compatibility patch does not match file %1</translation>
    </message>
    <message>
        <source>Повреждён файл патча совместимости %1</source>
        <translation>Compatibility patch file %1 is damaged</translation>
    </message>
    <message>
        <source>Патч совместимости содержит лишние или отсутствующие файлы</source>
        <translation>The compatibility patch contains extra or missing files</translation>
    </message>
    <message>
        <source>Файл %1 изменён во время подготовки установки</source>
        <translation>File %1 changed while preparing the installation</translation>
    </message>
    <message>
        <source>Не удалось завершить изменение мода: %1. Восстановление: %2</source>
        <translation>Could not finish changing the mod: %1. Recovery: %2</translation>
    </message>
    <message>
        <source>Нельзя автоматически объединить файл %1 с модами «%2»</source>
        <translation>Cannot automatically merge file %1 with mods “%2”</translation>
    </message>
    <message>
        <source>Функция или константа %1 в файле %2 изменена также модами «%3». Совместная установка невозможна без патча совместимости.</source>
        <translation>Function or constant %1 in file %2 is also changed by mods “%3”. Installing them together requires a compatibility patch.</translation>
    </message>
    <message>
        <source>Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без патча совместимости.</source>
        <translation>Changes to file %1 conflict with mods “%2”. Installing them together requires a compatibility patch.</translation>
    </message>
    <message>
        <source>Не удалось сохранить объединённый файл %1</source>
        <translation>Could not save merged file %1</translation>
    </message>
    <message>
        <source>Не удалось подобрать патч совместимости. Установленные моды и файлы игры не изменены. %1</source>
        <translation>Could not find a compatibility patch. Installed mods and game files were not changed. %1</translation>
    </message>
    <message>
        <source>Не удалось проверить наличие патча совместимости. Установленные моды и файлы игры не изменены. %1</source>
        <translation>Could not check for a compatibility patch. Installed mods and game files were not changed. %1</translation>
    </message>
    <message>
        <source>Для этой версии модов пока нет патча совместимости. Установленные моды и файлы игры не изменены.</source>
        <translation>No compatibility patch is available for these mod versions yet. Installed mods and game files were not changed.</translation>
    </message>
    <message>
        <source>Сервер вернул повреждённые данные патча совместимости</source>
        <translation>The server returned damaged compatibility patch data</translation>
    </message>
    <message>
        <source>Повреждён манифест патча совместимости</source>
        <translation>The compatibility patch manifest is damaged</translation>
    </message>
    <message>
        <source>Не удалось сохранить патч совместимости</source>
        <translation>Could not save the compatibility patch</translation>
    </message>
    <message>
        <source>Мод обновлён с патчем совместимости «%1»</source>
        <translation>Mod updated with compatibility patch “%1”</translation>
    </message>
    <message>
        <source>Мод установлен с патчем совместимости «%1»</source>
        <translation>Mod installed with compatibility patch “%1”</translation>
    </message>
    <message>
        <source>Не удалось установить патч совместимости</source>
        <translation>Could not install the compatibility patch</translation>
    </message>
    <message>
        <source>Файлы автоматически объединены с модами «%1». Совместимость не гарантируется: моды могут работать неправильно.</source>
        <translation>Files were automatically merged with mods “%1”. Compatibility is not guaranteed: the mods may not work correctly.</translation>
    </message>
    <message>
        <source>Мод не установлен или операции с модами недоступны</source>
        <translation>Mod is not installed or mod operations are unavailable</translation>
    </message>
    <message>
        <source>Файл %1 изменён после установки. Восстановление остановлено</source>
        <translation>File %1 changed after installation. Restoration stopped</translation>
    </message>
    <message>
        <source>Повреждена сохранённая итоговая версия файла %1</source>
        <translation>The saved final version of file %1 is damaged</translation>
    </message>
    <message>
        <source>Повреждена сохранённая версия файла %1 мода %2</source>
        <translation>Saved copy of %1 for mod %2 is damaged</translation>
    </message>
    <message>
        <source>Не удалось прочитать %1</source>
        <translation>Could not read %1</translation>
    </message>
    <message>
        <source>Ошибка проверки файла %1</source>
        <translation>Could not verify file %1</translation>
    </message>
    <message>
        <source>Папка модов используется другим окном лаунчера</source>
        <translation>The mod folder is in use by another launcher window</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>Выбор монитора</source>
        <translation>Monitor selection</translation>
    </message>
    <message>
        <source>Установка разрешения</source>
        <translation>Resolution settings</translation>
    </message>
    <message>
        <source>Корректная работа на ⚠️ разрешениях не гарантируется</source>
        <translation>Correct operation on ⚠️ permits is not guaranteed</translation>
    </message>
    <message>
        <source>Режим сглаживания</source>
        <translation>Anti-aliasing mode</translation>
    </message>
    <message>
        <source>Выберите количество семплов для сглаживания. Для лучшей картинки установите MSAAx16. Для лучшей производительности отключите сглаживание.</source>
        <translation>Select the number of samples to smooth. For the best picture, install MSAAx16. For best performance, disable antialiasing.</translation>
    </message>
    <message>
        <source>MSAA выкл</source>
        <translation>MSAA off</translation>
    </message>
    <message>
        <source>Вертикальная синхронизация</source>
        <translation>Vertical Sync</translation>
    </message>
    <message>
        <source>Вертикальная синхронизация. Включите, если видите сильные разрывы экрана. Отключите, если видите задержку ввода или пропускание кадров</source>
        <translation>Vertical synchronization. Turn it on if you see severe screen tearing. Disable if you see input lag or frame drops</translation>
    </message>
    <message>
        <source>Выключить VSync</source>
        <translation>VSync off</translation>
    </message>
    <message>
        <source>Включить VSync</source>
        <translation>VSync on</translation>
    </message>
    <message>
        <source>Ограничение кадров</source>
        <translation>Lock FPS</translation>
    </message>
    <message>
        <source>Отображение FPS</source>
        <translation>Show FPS</translation>
    </message>
    <message>
        <source>Показывать количество кадров в игре</source>
        <translation>Show FPS in the game</translation>
    </message>
    <message>
        <source>Скрыть FPS</source>
        <translation>Hide FPS</translation>
    </message>
    <message>
        <source>Отображать FPS</source>
        <translation>Show FPS</translation>
    </message>
    <message>
        <source>Режим запуска</source>
        <translation>Launch mode</translation>
    </message>
    <message>
        <source>Сворачивание окна не поддеживается в полноэкранном режиме</source>
        <translation>Minimizing the window is not supported in full screen mode</translation>
    </message>
    <message>
        <source>В окне</source>
        <translation>Windowed</translation>
    </message>
    <message>
        <source>На весь экран</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Приоритет сервера</source>
        <translation>Server priority</translation>
    </message>
    <message>
        <source>Приоритет сервера обновлений. Поменяйте сервер если не скачиваются обновления. Требуется перезапуск лаунчера для применения настроек!</source>
        <translation>Update server priority. Change the server if updates fail to download.Launcher restart is required to apply the settings!</translation>
    </message>
    <message>
        <source>Россия</source>
        <translation>Russia</translation>
    </message>
    <message>
        <source>Нидерланды</source>
        <translation>Netherlands</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ошибка файла</source>
        <translation>File error</translation>
    </message>
    <message>
        <source>Невозможно открыть файл настроек</source>
        <translation>Cannot open settings file</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The answer ended after %1 of %2 bytes</source>
        <translation>The answer ended after %1 of %2 bytes</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation>The answer is larger than %1 bytes</translation>
    </message>
    <message>
        <source>Сервис не ответил вовремя</source>
        <translation>The service did not answer in time</translation>
    </message>
    <message>
        <source>Сервис передаёт данные слишком медленно</source>
        <translation>The service sends its data too slowly</translation>
    </message>
    <message>
        <source>Сервис прислал сжатый ответ, который не запрашивали</source>
        <translation>The service sent a compressed answer that was not asked for</translation>
    </message>
</context>
<context>
    <name>Translator</name>
    <message>
        <source>Ошибка файла</source>
        <translation>File error</translation>
    </message>
    <message>
        <source>Невозможно открыть файл настроек</source>
        <translation>Cannot open settings file</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Более старые записи не показаны: %1</source>
        <translation>Older entries not shown: %1</translation>
    </message>
    <message>
        <source>Отсутствует соединение с сервером обновлений</source>
        <translation>No connection to the update server</translation>
    </message>
    <message>
        <source>Сервер обновлений прислал нечитаемый список изменений</source>
        <translation>The update server sent an unreadable change log</translation>
    </message>
    <message>
        <source>Текущая версия: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>Ошибка подключения</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>❌ Ошибка применения патча. Процесс остановлен.</source>
        <translation>❌ Patch application error. Process stopped.</translation>
    </message>
    <message>
        <source>⚠️Текущая версия: %1</source>
        <translation>⚠️Current version: %1</translation>
    </message>
    <message>
        <source>✅Текущая версия: %1</source>
        <translation>✅Current version: %1</translation>
    </message>
    <message>
        <source>❌ Обновление невозможно: обнаружена несовместимая новая версия игры.
</source>
        <translation>❌ Cannot update: an incompatible new game version was detected.
</translation>
    </message>
    <message>
        <source>Обнаружена новая версия игры, которая несовместима с текущей.
Текущая версия больше не поддерживается. Обновления для текущей версии выходить не будут.
Скачайте новую версию по ссылкам %1, ВКонтакте или Discord</source>
        <translation>A new version of the game has been detected, which is incompatible with the current one.
The current version is no longer supported, and no further updates will be released for it.
Please download the new version using the links below: %1, VK, or Discord</translation>
    </message>
    <message>
        <source>Нужна новая игра</source>
        <translation>Need a new game</translation>
    </message>
    <message>
        <source>Новая игра не нужна</source>
        <translation>No need for a new game</translation>
    </message>
    <message>
        <source>⚠️ Нет данных об обновлениях игры</source>
        <translation>⚠️ No game update data available</translation>
    </message>
    <message>
        <source>Выбранный патч недоступен для переустановки</source>
        <translation>The selected patch is not available for reinstallation</translation>
    </message>
    <message>
        <source>❌ Обновление невозможно: обнаружена несовместимая новая версия игры.</source>
        <translation>❌ Cannot update: an incompatible new game version was detected.</translation>
    </message>
    <message>
        <source>Архив патча %1 недоступен. Переустановка остановлена.</source>
        <translation>Patch archive %1 is unavailable. Reinstallation stopped.</translation>
    </message>
    <message>
        <source>✅ Обновлений игры не найдено. Текущая версия: %1</source>
        <translation>✅ No game updates found. Current version: %1</translation>
    </message>
    <message>
        <source>Скачанный архив обновления пуст или недоступен</source>
        <translation>Downloaded update archive is empty or unavailable</translation>
    </message>
    <message>
        <source>Ошибка целостности скачанного обновления</source>
        <translation>Integrity error of the downloaded update</translation>
    </message>
    <message>
        <source>Не удалось открыть ZIP-архив обновления</source>
        <translation>Could not open the update ZIP archive</translation>
    </message>
    <message>
        <source>Недопустимый путь в архиве обновления: %1</source>
        <translation>Invalid path in update archive: %1</translation>
    </message>
    <message>
        <source>Повтор файла в архиве обновления: %1</source>
        <translation>Duplicate file in update archive: %1</translation>
    </message>
    <message>
        <source>Архив обновления не содержит файлов</source>
        <translation>Update archive contains no files</translation>
    </message>
    <message>
        <source>Архив обновления повреждён или сжат неизвестным методом</source>
        <translation>The update archive is damaged or uses an unknown compression method</translation>
    </message>
    <message>
        <source>Не удалось распаковать архив обновления</source>
        <translation>Could not unpack the update archive</translation>
    </message>
    <message>
        <source>На диске с игрой не хватает места: обновлению нужно %1 МиБ, свободно %2 МиБ</source>
        <translation>Not enough space on the game's disk: the update needs %1 MiB, %2 MiB are free</translation>
    </message>
    <message>
        <source>Архив обновления распаковывается в %1 МиБ, более чем в %2 раз больше своего размера</source>
        <translation>The update archive unpacks to %1 MiB, more than %2 times its own size</translation>
    </message>
    <message>
        <source>В архиве обновления недоступен файл: %1</source>
        <translation>File unavailable in update archive: %1</translation>
    </message>
    <message>
        <source>Найдено обновлений игры: %1</source>
        <translation>Game updates found: %1</translation>
    </message>
    <message>
        <source>Не удалось подготовить папку загрузки обновлений</source>
        <translation>Could not prepare the update download folder</translation>
    </message>
    <message>
        <source>Загрузка обновления игры %1/%2: v%3.%4.%5.%6</source>
        <translation>Downloading game update %1/%2: v%3.%4.%5.%6</translation>
    </message>
    <message>
        <source>⚠️ Патч %1 не загружен с сервера %2, пробуем следующий</source>
        <translation>⚠️ Patch %1 failed to download from server %2, trying the next one</translation>
    </message>
    <message>
        <source>⚠️ Не удалось получить и проверить патч %1</source>
        <translation>⚠️ Could not download and verify patch %1</translation>
    </message>
    <message>
        <source>Обновление игры отменено до замены файлов</source>
        <translation>Game update cancelled before any file was replaced</translation>
    </message>
    <message>
        <source>❌ Обновление игры остановлено из-за ошибки применения патча</source>
        <translation>❌ Game update stopped because a patch could not be applied</translation>
    </message>
    <message>
        <source>✅ Процесс обновления игры завершен. Версия: %1</source>
        <translation>✅ Game update process completed. Version: %1</translation>
    </message>
    <message>
        <source>Загрузка %1/%2</source>
        <translation>Downloading %1/%2</translation>
    </message>
    <message>
        <source>Не удалось сохранить архив обновления</source>
        <translation>Could not save the update archive</translation>
    </message>
    <message>
        <source>Не удалось очистить временную папку обновления</source>
        <translation>Could not clear the temporary update folder</translation>
    </message>
    <message>
        <source>Не удалось распаковать файлы обновления</source>
        <translation>Could not unpack the update files</translation>
    </message>
    <message>
        <source>Обновление загружено успешно</source>
        <translation>Update downloaded successfully</translation>
    </message>
    <message>
        <source>Создание резервной копии</source>
        <translation>Creating a Backup</translation>
    </message>
    <message>
        <source>Ошибка создания папки: %1</source>
        <translation>Error creating folder: %1</translation>
    </message>
    <message>
        <source>Обновление...</source>
        <translation>Update...</translation>
    </message>
    <message>
        <source>Новый: %1</source>
        <translation>New: %1</translation>
    </message>
    <message>
        <source>Перезаписан: %1</source>
        <translation>Owerwrite: %1</translation>
    </message>
    <message>
        <source>Не изменился: %1</source>
        <translation>Did not change: %1</translation>
    </message>
    <message>
        <source>Ошибка копирования файла: %1</source>
        <translation>Error copying file: %1</translation>
    </message>
    <message>
        <source>Обновлено %1 файлов</source>
        <translation>Updated %1 files</translation>
    </message>
    <message>
        <source>Обновление завершено</source>
        <translation>Update complete</translation>
    </message>
    <message>
        <source>Ошибка обновления</source>
        <translation>Update error</translation>
    </message>
    <message>
        <source>Скачанный файл пуст</source>
        <translation>Downloaded file is empty</translation>
    </message>
    <message>
        <source>Ошибка целостности скачанного файла. Перезапустите программу</source>
        <translation>Integrity error of the downloaded file. Restart the program</translation>
    </message>
    <message>
        <source>Невозможно скачать файл обновлений в эту папку</source>
        <translation>Unable to download update file to this folder</translation>
    </message>
    <message>
        <source>⚠️ Нет данных об обновлениях лаунчера</source>
        <translation>⚠️ No launcher update data available</translation>
    </message>
    <message>
        <source>⚠️Текущая версия лаунчера: %1</source>
        <translation>⚠️ Current launcher version: %1</translation>
    </message>
    <message>
        <source>✅ Обновлений лаунчера не найдено. Текущая версия: %1</source>
        <translation>✅ No launcher updates found. Current version: %1</translation>
    </message>
    <message>
        <source>Найдено обновлений лаунчера: %1</source>
        <translation>New launcher updates found: %1</translation>
    </message>
    <message>
        <source>Загрузка обновления лаунчера %1/%2: v%3.%4.%5.%6</source>
        <translation>Downloading launcher update %1/%2: v%3.%4.%5.%6</translation>
    </message>
    <message>
        <source>⚠️ Патч %1 пропущен (не удалось загрузить ни с одного сервера)</source>
        <translation>⚠️ Patch %1 skipped (failed to download from any server)</translation>
    </message>
    <message>
        <source>✅ Процесс обновления лаунчера завершен. Версия: %1</source>
        <translation>✅ Launcher update process completed. Version: %1</translation>
    </message>
    <message>
        <source>Обновление лаунчера...</source>
        <translation>Updating launcher...</translation>
    </message>
    <message>
        <source>⚠️ Не удалось переименовать старый файл: %1</source>
        <translation>⚠️ Failed to rename the old file: %1</translation>
    </message>
    <message>
        <source>✅ Обновлен: %1</source>
        <translation>✅ Updated: %1</translation>
    </message>
    <message>
        <source>❌ Ошибка копирования файла: %1</source>
        <translation>❌ File copy error: %1</translation>
    </message>
    <message>
        <source>✅ Лаунчер успешно обновлён</source>
        <translation>✅ Launcher updated successfully</translation>
    </message>
    <message>
        <source>Невозможно переименовать скачанный файл</source>
        <translation>Cannot rename the downloaded file</translation>
    </message>
    <message>
        <source>Невозможно распаковать архив лаунчера. Возможно, повреждён или несовместимый формат сжатия.</source>
        <translation>Cannot unpack the launcher archive. It may be corrupted or use an incompatible compression format.</translation>
    </message>
    <message>
        <source>Системная ошибка</source>
        <translation>System error</translation>
    </message>
    <message>
        <source>Ошибка удаления временных файлов. Удалите вручную папку &quot;tmp_launcher&quot; и архив %1</source>
        <translation>Error deleting temp files. Delete manual &quot;tmp_launcher&quot; and %1</translation>
    </message>
    <message>
        <source>Ошибка создания резервной копии: %1</source>
        <translation>Backup error: %1</translation>
    </message>
    <message>
        <source>zelmora.ru
</source>
        <translation>zelmora.ru
</translation>
    </message>
    <message>
        <source>Неоднозначный регистр пути: %1</source>
        <translation>Ambiguous letter case of the path: %1</translation>
    </message>
    <message>
        <source>Путь занят ссылкой или папкой: %1</source>
        <translation>The path is taken by a link or a folder: %1</translation>
    </message>
    <message>
        <source>Не удалось записать журнал обновления игры</source>
        <translation>Could not write the game update journal</translation>
    </message>
    <message>
        <source>Повреждён журнал обновления игры</source>
        <translation>The game update journal is damaged</translation>
    </message>
    <message>
        <source>Резервная копия файла повреждена: %1</source>
        <translation>The backup copy of the file is damaged: %1</translation>
    </message>
    <message>
        <source>Не удалось вернуть файл игры: %1</source>
        <translation>Could not restore the game file: %1</translation>
    </message>
    <message>
        <source>Не удалось удалить журнал обновления игры</source>
        <translation>Could not remove the game update journal</translation>
    </message>
    <message>
        <source>Не удалось записать журнал обновления лаунчера</source>
        <translation>Could not write the launcher update journal</translation>
    </message>
    <message>
        <source>Повреждён журнал обновления лаунчера</source>
        <translation>The launcher update journal is damaged</translation>
    </message>
    <message>
        <source>Не удалось отменить обновление лаунчера: %1</source>
        <translation>Could not undo the launcher update: %1</translation>
    </message>
    <message>
        <source>Не удалось завершить обновление лаунчера: %1</source>
        <translation>Could not finish the launcher update: %1</translation>
    </message>
    <message>
        <source>Не удалось удалить журнал обновления лаунчера</source>
        <translation>Could not remove the launcher update journal</translation>
    </message>
    <message>
        <source>Обновление отменено</source>
        <translation>Update cancelled</translation>
    </message>
    <message>
        <source>Обновление не завершено</source>
        <translation>Update not completed</translation>
    </message>
    <message>
        <source>⚠️ Обновление лаунчера отменено: прежние файлы восстановлены</source>
        <translation>⚠️ Launcher update undone: the previous files were restored</translation>
    </message>
    <message>
        <source>⚠️ Патч отменён: прежние файлы игры восстановлены</source>
        <translation>⚠️ Patch undone: the previous game files were restored</translation>
    </message>
</context>
<context>
    <name>WebTranslator</name>
    <message>
        <source>Automatically detect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afrikaans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Albanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amharic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Armenian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Azeerbaijani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bashkir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Basque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belarusian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bengali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bosnian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cantonese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catalan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cebuano</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chichewa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corsican</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czech</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Danish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Esperanto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fijian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filipino</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frisian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Galician</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Georgian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Greek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gujarati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haitian Creole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hausa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hawaiian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hill Mari</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hindi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hmong</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icelandic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Igbo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Irish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Javanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kannada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kazakh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Khmer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kinyarwanda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Klingon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Klingon (PlqaD)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kurdish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kyrgyz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lao</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Levantine Arabic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luxembourgish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Macedonian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malagasy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malayalam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maltese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maori</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marathi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mari</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mongolian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Myanmar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nepali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oriya</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Papiamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pashto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punjabi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Queretaro Otomi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Samoan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scots Gaelic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serbian (Cyrillic)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serbian (Latin)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sesotho</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese (Simplified)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sindhi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sinhala</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slovenian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Somali</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sundanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swahili</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tagalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tahitian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tajik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tamil</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tatar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Telugu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tongan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese (Traditional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkmen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Udmurt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uighur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Urdu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uzbek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welsh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xhosa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yiddish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yoruba</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yucatec Maya</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zulu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected source language %1 is not supported for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected translation language %1 is not supported for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected ui language %1 is not supported for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 URL can&apos;t be empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Engine systems have detected suspicious traffic from your computer network. Please try your request again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Unable to parse autodetected language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Unable to find Bing credentials in web version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Unable to extract Bing key from web version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Unable to extract Bing token from web version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Unable to extract additional Bing information from web version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Bing return unhandled network error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebTts</name>
    <message>
        <source>Selected engine %1 does not support voice settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected engine %1 does not support emotion settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 engine does not support TTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected language %1 is not supported for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected voice %1 is not supported for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected emotion %1 is not supported by %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
