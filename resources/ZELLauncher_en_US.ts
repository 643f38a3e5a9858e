<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Повреждена резервная копия файла %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось удалить файл обновления %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось восстановить оригинал %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось восстановить прежний файл %1</source>
        <translation type="unfinished"></translation>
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
</context>
</TS>
