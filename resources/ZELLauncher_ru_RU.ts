<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>Mods</name>
    <message>
        <source>Недоступна папка хранения модов</source>
        <translation>Недоступна папка хранения модов</translation>
    </message>
    <message>
        <source>Недопустимый путь в моде: %1</source>
        <translation>Недопустимый путь в моде: %1</translation>
    </message>
    <message>
        <source>Путь мода занят ссылкой или папкой: %1</source>
        <translation>Путь мода занят ссылкой или папкой: %1</translation>
    </message>
    <message>
        <source>Неоднозначный регистр пути мода: %1</source>
        <translation>Неоднозначный регистр пути мода: %1</translation>
    </message>
    <message>
        <source>Не удалось открыть %1</source>
        <translation>Не удалось открыть %1</translation>
    </message>
    <message>
        <source>Не удалось создать папку для %1</source>
        <translation>Не удалось создать папку для %1</translation>
    </message>
    <message>
        <source>Не удалось записать %1</source>
        <translation>Не удалось записать %1</translation>
    </message>
    <message>
        <source>Ошибка копирования %1</source>
        <translation>Ошибка копирования %1</translation>
    </message>
    <message>
        <source>Не удалось заменить %1</source>
        <translation>Не удалось заменить %1</translation>
    </message>
    <message>
        <source>Повреждён файл мода или резервная копия: %1</source>
        <translation>Повреждён файл мода или резервная копия: %1</translation>
    </message>
    <message>
        <source>Повреждено хранилище файлов модов: %1</source>
        <translation>Повреждено хранилище файлов модов: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки сохранённого файла мода: %1</source>
        <translation>Ошибка проверки сохранённого файла мода: %1</translation>
    </message>
    <message>
        <source>Не удалось прочитать состояние модов</source>
        <translation>Не удалось прочитать состояние модов</translation>
    </message>
    <message>
        <source>Повреждён файл состояния модов</source>
        <translation>Повреждён файл состояния модов</translation>
    </message>
    <message>
        <source>Не удалось сохранить состояние модов</source>
        <translation>Не удалось сохранить состояние модов</translation>
    </message>
    <message>
        <source>Манифест не соответствует выбранному моду</source>
        <translation>Манифест не соответствует выбранному моду</translation>
    </message>
    <message>
        <source>Архив мода пуст</source>
        <translation>Архив мода пуст</translation>
    </message>
    <message>
        <source>Недопустимый файл в манифесте: %1</source>
        <translation>Недопустимый файл в манифесте: %1</translation>
    </message>
    <message>
        <source>Повтор файла в манифесте: %1</source>
        <translation>Повтор файла в манифесте: %1</translation>
    </message>
    <message>
        <source>Файл и папка пересекаются: %1</source>
        <translation>Файл и папка пересекаются: %1</translation>
    </message>
    <message>
        <source>Временная папка мода является ссылкой</source>
        <translation>Временная папка мода является ссылкой</translation>
    </message>
    <message>
        <source>Не удалось очистить временную папку мода</source>
        <translation>Не удалось очистить временную папку мода</translation>
    </message>
    <message>
        <source>Не удалось создать временную папку мода</source>
        <translation>Не удалось создать временную папку мода</translation>
    </message>
    <message>
        <source>Повреждён ZIP-архив мода</source>
        <translation>Повреждён ZIP-архив мода</translation>
    </message>
    <message>
        <source>Недопустимая запись в архиве: %1</source>
        <translation>Недопустимая запись в архиве: %1</translation>
    </message>
    <message>
        <source>Архив не совпадает с манифестом: %1</source>
        <translation>Архив не совпадает с манифестом: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки файла архива: %1</source>
        <translation>Ошибка проверки файла архива: %1</translation>
    </message>
    <message>
        <source>Архив содержит не все файлы мода</source>
        <translation>Архив содержит не все файлы мода</translation>
    </message>
</context>
</TS>
