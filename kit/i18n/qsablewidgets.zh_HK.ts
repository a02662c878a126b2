<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_HK">
<context>
    <name>SableQt::MessageBoxBase</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>SableQt::MessageBox</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>SableQt::Dialog</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>SableQt::ColorDialog</name>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Edit Color</source>
        <translation>編輯顏色</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>紅色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>綠色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>藍色</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>不透明度</translation>
    </message>
</context>
<context>
    <name>SableQt::LabelContextMenu</name>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>全選</translation>
    </message>
</context>
<context>
    <name>SableQt::RealtimePlotWidget</name>
    <message>
        <source>View All</source>
        <translation>查看全部</translation>
    </message>
    <message>
        <source>Auto Range</source>
        <translation>自動範圍</translation>
    </message>
    <message>
        <source>Maximum visible points</source>
        <translation>最大顯示點數</translation>
    </message>
    <message>
        <source>Auto-scroll X</source>
        <translation>X 軸自動滾動</translation>
    </message>
    <message>
        <source>Auto Y Range</source>
        <translation>Y 軸自動範圍</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>網格</translation>
    </message>
    <message>
        <source>Fill under curves</source>
        <translation>曲線下方填充</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>數據點</translation>
    </message>
    <message>
        <source>Crosshair</source>
        <translation>十字光標</translation>
    </message>
    <message>
        <source>Legend</source>
        <translation>圖例</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>匯出 CSV</translation>
    </message>
    <message>
        <source>Export image</source>
        <translation>匯出圖片</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>儲存圖片</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 圖片 (*.png)</translation>
    </message>
    <message>
        <source>Save CSV</source>
        <translation>儲存 CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 檔案 (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>匯出失敗</translation>
    </message>
    <message>
        <source>The file could not be written:
%1</source>
        <translation>無法寫入檔案：
%1</translation>
    </message>
</context>
<context>
    <name>SableQt::SableTitleBar</name>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>向下還原</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>SableQt::NavigationPanel</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Open Navigation</source>
        <translation>打開導航</translation>
    </message>
    <message>
        <source>Close Navigation</source>
        <translation>關閉導航</translation>
    </message>
</context>
<context>
    <name>SableQt::PipsPager</name>
    <message>
        <source>Page %1</source>
        <translation>第 %1 頁</translation>
    </message>
    <message>
        <source>Previous Page</source>
        <translation>上一頁</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>下一頁</translation>
    </message>
</context>
<context>
    <name>SableQt::TabItem</name>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
</context>
<context>
    <name>SableQt::TabBar</name>
    <message>
        <source>New tab</source>
        <translation>新增分頁</translation>
    </message>
</context>
<context>
    <name>SableQt::MoreActionsButton</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>SableQt::ColorPickerButton</name>
    <message>
        <source>Choose %1</source>
        <translation>選擇%1</translation>
    </message>
    <message>
        <source>Choose color</source>
        <translation>選擇顏色</translation>
    </message>
</context>
<context>
    <name>SableQt::ExpandSettingCard</name>
    <message>
        <source>Expand</source>
        <translation>展開</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>收合</translation>
    </message>
</context>
<context>
    <name>SableQt::CustomColorSettingCard</name>
    <message>
        <source>Custom color</source>
        <translation>自訂顏色</translation>
    </message>
    <message>
        <source>Default color</source>
        <translation>預設顏色</translation>
    </message>
    <message>
        <source>Choose color</source>
        <translation>選擇顏色</translation>
    </message>
</context>
<context>
    <name>SableQt::FolderItem</name>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
</context>
<context>
    <name>SableQt::FolderListSettingCard</name>
    <message>
        <source>Add folder</source>
        <translation>新增資料夾</translation>
    </message>
    <message>
        <source>Choose folder</source>
        <translation>選擇資料夾</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the folder?</source>
        <translation>確定要刪除該資料夾嗎？</translation>
    </message>
    <message>
        <source>If you delete the </source>
        <translation>如果刪除 </translation>
    </message>
    <message>
        <source> folder and remove it from the list, the folder will no longer appear in the list, but will not be deleted.</source>
        <translation> 資料夾並將其移出清單，該資料夾將不再出現在清單中，但不會被刪除。</translation>
    </message>
</context>
<context>
    <name>SableQt::LineEditMenu</name>
    <message>
        <source>Cut</source>
        <translation>剪下</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>貼上</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>撤銷</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>全選</translation>
    </message>
</context>
<context>
    <name>SableQt::TextEditMenu</name>
    <message>
        <source>Cut</source>
        <translation>剪下</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>貼上</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>撤銷</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>全選</translation>
    </message>
</context>
<context>
    <name>SableQt::AMPMFormatter</name>
    <message>
        <source>AM</source>
        <translation>上午</translation>
    </message>
    <message>
        <source>PM</source>
        <translation>下午</translation>
    </message>
</context>
<context>
    <name>SableQt::MonthFormatter</name>
    <message>
        <source>January</source>
        <translation>一月</translation>
    </message>
    <message>
        <source>February</source>
        <translation>二月</translation>
    </message>
    <message>
        <source>March</source>
        <translation>三月</translation>
    </message>
    <message>
        <source>April</source>
        <translation>四月</translation>
    </message>
    <message>
        <source>May</source>
        <translation>五月</translation>
    </message>
    <message>
        <source>June</source>
        <translation>六月</translation>
    </message>
    <message>
        <source>July</source>
        <translation>七月</translation>
    </message>
    <message>
        <source>August</source>
        <translation>八月</translation>
    </message>
    <message>
        <source>September</source>
        <translation>九月</translation>
    </message>
    <message>
        <source>October</source>
        <translation>十月</translation>
    </message>
    <message>
        <source>November</source>
        <translation>十一月</translation>
    </message>
    <message>
        <source>December</source>
        <translation>十二月</translation>
    </message>
</context>
<context>
    <name>SableQt::TimePicker</name>
    <message>
        <source>hour</source>
        <translation>時</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>分</translation>
    </message>
    <message>
        <source>second</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>AM</source>
        <translation>上午</translation>
    </message>
</context>
<context>
    <name>SableQt::DatePicker</name>
    <message>
        <source>month</source>
        <translation>月</translation>
    </message>
    <message>
        <source>day</source>
        <translation>日</translation>
    </message>
    <message>
        <source>year</source>
        <translation>年</translation>
    </message>
</context>
</TS>
