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
        <source>Нельзя автоматически объединить файл %1 с модами «%2»</source>
        <translation>Нельзя автоматически объединить файл %1 с модами «%2»</translation>
    </message>
    <message>
        <source>Функция или константа %1 в файле %2 изменена также модами «%3». Совместная установка невозможна без патча совместимости.</source>
        <translation>Функция или константа %1 в файле %2 изменена также модами «%3». Совместная установка невозможна без патча совместимости.</translation>
    </message>
    <message>
        <source>Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без патча совместимости.</source>
        <translation>Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без патча совместимости.</translation>
    </message>
    <message>
        <source>Не удалось сохранить объединённый файл %1</source>
        <translation>Не удалось сохранить объединённый файл %1</translation>
    </message>
</context>
</TS>
