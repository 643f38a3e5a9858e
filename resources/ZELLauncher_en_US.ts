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
        <source>Манифест не соответствует выбранному моду</source>
        <translation>Manifest does not match the selected mod</translation>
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
</context>
</TS>
